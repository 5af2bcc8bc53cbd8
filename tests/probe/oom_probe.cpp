// The program itself, with an allocator that fails as memory would run out, in one of two
// ways set in its environment:
//   TAVRO_PROBE_FAIL_ALLOC_AT=N  every single allocation of at least N bytes fails;
//   TAVRO_PROBE_HEAP_LIMIT=N     an allocation fails when the blocks the program holds would
//                                come to more than N bytes (a limit on its memory, as
//                                `ulimit -v` sets one, but counted the same in every build).
// Unset or 0: no limit. The end-to-end tests run it to reach the out-of-memory paths of the
// real code in every build, the sanitizer's included (whose own allocator never throws).
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "commands/entry.h"

namespace {

std::size_t setting(const char* name) {
    const char* v = std::getenv(name);
    return v ? static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) : std::size_t{0};
}

std::size_t fail_at() {
    static const std::size_t limit = setting("TAVRO_PROBE_FAIL_ALLOC_AT");
    return limit;
}

std::size_t heap_limit() {
    static const std::size_t limit = setting("TAVRO_PROBE_HEAP_LIMIT");
    return limit;
}

// The bytes of the blocks handed out and not yet returned.
std::atomic<std::size_t> g_held{0};

void* allocate(std::size_t n) noexcept {
    const std::size_t at = fail_at();
    if (at != 0 && n >= at) return nullptr;
    const std::size_t limit = heap_limit();
    if (limit != 0 && n > limit - std::min(limit, g_held.load())) return nullptr;
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p) g_held += malloc_usable_size(p);
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    g_held -= malloc_usable_size(p);
    std::free(p);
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
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

int main(int argc, char** argv) {
    int code = tavro::commands::run_main(argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}
