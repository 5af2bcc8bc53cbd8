/*
 * Thin wrappers over dlopen and dlsym. Symbols are bound at load time and kept local, and a null
 * library yields a null symbol.
 */
#include "core/shared_lib.h"

#include <dlfcn.h>

namespace tavro {

void* load_library(const char* soname, std::string* error) {
    void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib && error) {
        const char* e = dlerror();
        *error = std::string("cannot load ") + soname + ": " + (e ? e : "unknown error");
    }
    return lib;
}

void* find_symbol(void* lib, const char* name) {
    return lib ? dlsym(lib, name) : nullptr;
}

}  // namespace tavro
