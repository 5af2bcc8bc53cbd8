/*
 * Opens a library with all its symbols bound at load and kept private to it, and looks names up,
 * clearing all_found_ on any null address.
 */
#include "platform/library.h"

#include <dlfcn.h>

namespace tavro::platform {

Expected<void*, std::string> open_library(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle) return handle;
    const char* why = dlerror();
    return Unexpected(std::string(why ? why : "unknown error"));
}

void* Symbols::find(const char* name) {
    void* address = dlsym(handle_, name);
    if (!address) all_found_ = false;
    return address;
}

}  // namespace tavro::platform
