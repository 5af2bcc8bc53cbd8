#pragma once
// Runs a function on a thread whose stack (1 MiB) is far smaller than a process's usual
// one: code that recursed once per level of a deeply nested input would crash there.
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace tavro::test {

// False when the thread could not be started.
inline bool on_small_stack(const std::function<void()>& fn) {
    constexpr std::size_t kStack = 1024 * 1024;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_t thread;
    auto body = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    const bool started =
        pthread_attr_setstacksize(&attr, kStack) == 0 &&
        pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)) == 0;
    if (started) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return started;
}

}  // namespace tavro::test
