// From the parser's levels to the plain Cli value. Each level becomes the command struct
// whose kName is the level's name; each field of the struct's `kFields` is read back by its
// id, which is the field's name, as the kind of value its type holds. A read that
// disagrees with the table is a programming error and stops the program.
#include "cli/convert.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/number.h"

namespace tavro::cli {

namespace {

// Why a level cannot be converted (a guard: the parser refuses such a command line first).
using Read = Expected<void, std::string>;

[[noreturn]] void mismatch(std::string_view id, std::string_view reason) {
    std::fputs(
        fmt::format("Mismatch between definition and access of `{}`. {}\n", id, reason).c_str(),
        stderr);
    std::abort();
}

Unexpected<std::string> missing(std::string_view id) {
    return Unexpected(fmt::format("the following required argument was not provided: {}", id));
}

// Reads the values of one level into fields, the kind of value following the field's type.
class Reader {
  public:
    explicit Reader(const Level& level) : level_(level) {}

    Read read(const char* id, bool& field) const {
        declared(id, Kind::Flag);
        field = level_.find(id) != nullptr;
        return {};
    }
    Read read(const char* id, OptText& field) const {
        field = value(id, Kind::Text);
        return {};
    }
    Read read(const char* id, std::string& field) const {
        return required(id, value(id, Kind::Text), field);
    }
    Read read(const char* id, Texts& field) const {
        const Arg& a = declared(id, Kind::Text);
        if (!a.multiple) mismatch(id, "the argument takes one value, not a list");
        const Hit* h = level_.find(id);
        field = h ? h->values : Texts{};
        return {};
    }
    Read read(const char* id, OptI64& field) const {
        field = signed_value(id);
        return {};
    }
    Read read(const char* id, std::int64_t& field) const {
        return required(id, signed_value(id), field);
    }
    Read read(const char* id, OptU64& field) const {
        field = unsigned_value(id, Kind::U64);
        return {};
    }
    // A plain unsigned field holds a machine word (Kind::Size).
    Read read(const char* id, std::size_t& field) const {
        return required(id, unsigned_value(id, Kind::Size), field);
    }
    Read read(const char* id, cmd::Shell& field) const {
        OptText t = value(id, Kind::Shell);
        if (!t) return missing(id);
        for (std::size_t i = 0; i < std::size(kShellNames); ++i) {
            if (*t != kShellNames[i]) continue;
            field = static_cast<cmd::Shell>(i);
            return {};
        }
        mismatch(id, "the value is not one of the shells");
    }

  private:
    // A field the command cannot run without: the value read, or the error that names it.
    template <class T, class V>
    static Read required(const char* id, std::optional<V> v, T& field) {
        if (!v) return missing(id);
        field = static_cast<T>(std::move(*v));
        return {};
    }
    const Arg& declared(std::string_view id, Kind kind) const {
        for (const Arg& a : level_.cmd->args) {
            if (id != a.id) continue;
            if (a.kind != kind) mismatch(id, "the value kind differs from the declared one");
            return a;
        }
        mismatch(id, fmt::format("`{}` declares no such argument", level_.cmd->name));
    }
    // The given value, else the declared default, else nothing.
    OptText value(const char* id, Kind kind) const {
        const Arg& a = declared(id, kind);
        if (a.multiple) mismatch(id, "the argument takes a list, not one value");
        if (const Hit* h = level_.find(id); h && !h->values.empty()) return h->values.front();
        if (a.default_text) return std::string(a.default_text);
        return std::nullopt;
    }
    OptI64 signed_value(const char* id) const {
        OptText t = value(id, Kind::I64);
        if (!t) return std::nullopt;
        auto v = parse_i64(*t);
        if (!v) mismatch(id, "the value is not a checked integer");
        return *v;
    }
    OptU64 unsigned_value(const char* id, Kind kind) const {
        OptText t = value(id, kind);
        if (!t) return std::nullopt;
        auto v = parse_u64(*t);
        if (!v) mismatch(id, "the value is not a checked integer");
        return *v;
    }

    const Level& level_;
};

template <class T>
Read fill(const Levels& levels, std::size_t depth, T& command);

// The sub-command at `depth`, made in `sub` as the alternative of V of that name.
template <class V>
Read fill_sub(const Levels& levels, std::size_t depth, V& sub) {
    if (depth >= levels.size())
        return Unexpected(std::string("a subcommand is required but one was not provided"));
    const std::string_view name = levels[depth].cmd->name;
    bool named = false;
    Read read;
    auto fill_if_named = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
        if (named || name != std::variant_alternative_t<I, V>::kName) return;
        named = true;
        read = fill(levels, depth, sub.template emplace<I>());
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fill_if_named(std::integral_constant<std::size_t, I>{}), ...);
    }
    (std::make_index_sequence<std::variant_size_v<V>>{});
    if (!named) return Unexpected(fmt::format("the subcommand '{}' wasn't recognized", name));
    return read;
}

// The same where a sub-command may be left out: nothing when none was given.
template <class V>
Read fill_sub(const Levels& levels, std::size_t depth, std::optional<V>& sub) {
    if (depth >= levels.size()) return {};
    return fill_sub(levels, depth, sub.emplace());
}

// The struct T filled in place from the level at `depth`: its fields, then its sub-command.
template <class T>
Read fill(const Levels& levels, std::size_t depth, T& command) {
    if constexpr (requires { T::kFields; }) {
        const Reader r(levels[depth]);
        Read read;
        std::apply([&](const auto&... f) { (... && (read = r.read(f.id, command.*f.member))); },
                   T::kFields);
        TAVRO_TRY(read);
    }
    if constexpr (requires { &T::cmd; })
        return fill_sub(levels, depth + 1, command.cmd);
    else
        return {};
}

}  // namespace

Expected<Cli, std::string> convert(const Levels& levels) {
    Cli cli;
    TAVRO_TRY(fill(levels, 0, cli));
    return cli;
}

}  // namespace tavro::cli
