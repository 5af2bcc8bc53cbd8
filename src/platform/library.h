#pragma once
// System libraries loaded on first use, so that commands which never need one do not pay
// for loading it at start-up: a library, the functions the program calls in it, and one
// form of error when it cannot be had.
#include <mutex>
#include <string>

#include "core/expected.h"

namespace tavro::platform {

// Resolves the symbols of one opened library, for Library's `bind`.
class Symbols {
  public:
    explicit Symbols(void* handle) : handle_(handle) {}

    // Points `fn`, a function pointer, at the symbol `name`; a missing one fails the load.
    template <class F>
    void operator()(const char* name, F& fn) {
        fn = reinterpret_cast<F>(find(name));
    }

    bool all_found() const { return all_found_; }

  private:
    void* find(const char* name);

    void* handle_;
    bool all_found_ = true;
};

// Opens the library `soname` (the process keeps it open); the loader's reason otherwise.
Expected<void*, std::string> open_library(const char* soname);

// A system library and the functions the program calls in it. `Functions` holds one
// function pointer per function; `bind(symbols, functions)` names each of them:
//
//     struct Crypto { decltype(&EVP_Digest) digest = nullptr; };
//     Library<Crypto> crypto("libcrypto.so.3", [](Symbols& s, Crypto& c) {
//         s("EVP_Digest", c.digest);
//     });
//
// The first get() opens the library and resolves every name, once for the process.
template <class Functions>
class Library {
  public:
    using Bind = void (*)(Symbols&, Functions&);

    constexpr Library(const char* soname, Bind bind) : soname_(soname), bind_(bind) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The functions, or why the library cannot be used: "cannot load {soname}: {the
    // loader's reason}", or "cannot load {soname}: missing symbols". The same on every call.
    Expected<const Functions*, std::string> get() {
        std::call_once(once_, [this] { load(); });
        if (!error_.empty()) return Unexpected(error_);
        return &functions_;
    }

  private:
    void load() {
        auto handle = open_library(soname_);
        if (!handle) {
            error_ = "cannot load " + std::string(soname_) + ": " + handle.error();
            return;
        }
        Symbols symbols(*handle);
        bind_(symbols, functions_);
        if (!symbols.all_found())
            error_ = "cannot load " + std::string(soname_) + ": missing symbols";
    }

    const char* soname_;
    Bind bind_;
    std::once_flag once_;
    Functions functions_{};
    std::string error_;
};

}  // namespace tavro::platform
