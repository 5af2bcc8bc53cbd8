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
using Status = Expected<void, CliError>;

inline Unexpected<CliError> fail(CliError e) {
    return Unexpected<CliError>(std::move(e));
}

// Propagate the error of an Expected expression, else continue.
#define TAVRO_TRY(expr)                                                                      \
    do {                                                                                     \
        auto&& tavro_try_r_ = (expr);                                                        \
        if (!tavro_try_r_.ok()) return ::tavro::Unexpected(std::move(tavro_try_r_).error()); \
    } while (0)

}  // namespace tavro
