#pragma once
// Loading a shared library on first use, so that commands which never need it do not
// pay for loading it at start-up.
#include <string>

namespace tavro {

// Opens the library (once per process and name is enough: the loader counts). Returns
// nullptr and sets `error` when it cannot be loaded.
void* load_library(const char* soname, std::string* error);

void* find_symbol(void* lib, const char* name);

// Resolves one symbol into a function pointer; false when it is missing.
template <class F>
bool load_symbol(void* lib, const char* name, F& fn) {
    fn = reinterpret_cast<F>(find_symbol(lib, name));
    return fn != nullptr;
}

}  // namespace tavro
