// The program itself, with an allocator that refuses every single allocation of at
// least TAVRO_PROBE_FAIL_ALLOC_AT bytes (unset or 0: none). The end-to-end tests run it
// to reach the out-of-memory paths of the real code in every build, the sanitizer's
// included (whose own allocator never throws).
#include <cstdio>
#include <cstdlib>
#include <new>

#include "commands/entry.h"

namespace {

std::size_t fail_at() {
    static const std::size_t limit = [] {
        const char* v = std::getenv("TAVRO_PROBE_FAIL_ALLOC_AT");
        return v ? static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) : std::size_t{0};
    }();
    return limit;
}

void* allocate(std::size_t n) noexcept {
    const std::size_t limit = fail_at();
    if (limit != 0 && n >= limit) return nullptr;
    return std::malloc(n == 0 ? 1 : n);
}

void* allocate_or_throw(std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new[](std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    int code = tavro::commands::run_main(argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
