#pragma once
#include <optional>
#include <utility>
#include <variant>

#include "core/cli_error.h"

namespace tavro {

// Errors are values. Expected<T, E> holds a T or an E; build the error side with
// `return Unexpected(e);` (or the `fail` helper for CliError).
template <class E>
struct Unexpected {
    E error;
    explicit Unexpected(E e) : error(std::move(e)) {}
};
template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class [[nodiscard]] Expected {
  public:
    Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class U>
    Expected(Unexpected<U> u) : v_(std::in_place_index<1>, E(std::move(u.error))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(v_); }
    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

  private:
    std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
  public:
    Expected() = default;
    template <class U>
    Expected(Unexpected<U> u) : err_(E(std::move(u.error))) {}

    bool ok() const { return !err_.has_value(); }
    explicit operator bool() const { return ok(); }
    E& error() & { return *err_; }
    const E& error() const& { return *err_; }
    E&& error() && { return std::move(*err_); }

  private:
    std::optional<E> err_;
};

template <class T>
using Result = Expected<T, CliError>;

inline Unexpected<CliError> fail(CliError e) {
    return Unexpected<CliError>(std::move(e));
}

// Passing an error up. A function that meets an error it does not change hands it up with
// one of these two helpers, never with a hand-written `if (!x) return ...error();`:
//
//     TAVRO_TRY(write_config(path));                  // goes on if it succeeded
//     TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));  // declares `api` with the value
//     TAVRO_TRY_ASSIGN(names.project, resolve_project(options, m));  // or assigns it
//
// Each evaluates an Expected<T, E> once; on error it returns that E unchanged from the
// enclosing function, whose return type must be buildable from `Unexpected(E)`. An explicit
// `return fail(...)` or `return Unexpected(...)` is left for the places that make an error
// or change one (another exit code, more text, another error type), and for the few that
// act on the kind of error. TAVRO_TRY_ASSIGN is a statement, not an expression: it stands
// in a block, never as the lone body of an unbraced `if` or loop (there it does not compile).
#define TAVRO_TRY(...)                                                                       \
    do {                                                                                     \
        auto&& tavro_try_r_ = (__VA_ARGS__);                                                 \
        if (!tavro_try_r_.ok()) return ::tavro::Unexpected(std::move(tavro_try_r_).error()); \
    } while (0)

#define TAVRO_TRY_ASSIGN(lhs, ...) \
    TAVRO_TRY_ASSIGN_IMPL_(TAVRO_TRY_CONCAT_(tavro_try_, __COUNTER__), lhs, __VA_ARGS__)
#define TAVRO_TRY_ASSIGN_IMPL_(tmp, lhs, ...)                          \
    auto tmp = (__VA_ARGS__);                                          \
    if (!tmp.ok()) return ::tavro::Unexpected(std::move(tmp).error()); \
    lhs = std::move(tmp).value()
#define TAVRO_TRY_CONCAT_(a, b) TAVRO_TRY_CONCAT_INNER_(a, b)
#define TAVRO_TRY_CONCAT_INNER_(a, b) a##b

}  // namespace tavro
