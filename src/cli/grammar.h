#pragma once
// The command tree of the program as one constant table: every command, sub-command,
// option and positional with its value kind, default, help text and settings. The
// parser, the help pages, `docs --full` and the completion scripts all read it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavro::cli {

// A view of a constant array that may point at a type still being declared.
template <class T>
struct Slice {
    const T* data = nullptr;
    std::size_t size = 0;
    constexpr const T* begin() const { return data; }
    constexpr const T* end() const { return data + size; }
    constexpr bool empty() const { return size == 0; }
    constexpr const T& operator[](std::size_t i) const { return data[i]; }
};

template <class T, std::size_t N>
constexpr Slice<T> slice(const T (&items)[N]) {
    return {items, N};
}

// What one value of an argument accepts.
enum class Kind : std::uint8_t {
    Flag,   // no value; true when given
    Text,   // any UTF-8 text, empty included
    I64,    // signed 64-bit decimal, optional sign
    U64,    // unsigned 64-bit decimal, optional "+"
    Size,   // unsigned machine word, optional "+"
    Shell,  // one of the completion generator's shells
};

struct Arg {
    const char* id;                   // parse id: the field it fills
    const char* long_name = nullptr;  // without the dashes; nullptr for a positional
    char short_name = 0;
    const char* value_name = nullptr;
    Kind kind = Kind::Text;
    const char* default_text = nullptr;
    bool global = false;  // also accepted by every command below the declaring one
    const char* help = nullptr;
    bool positional = false;
    bool required = false;
    bool multiple = false;  // repeatable option, or a positional taking one or more words
    bool trailing = false;  // positional that swallows every word from its first one on
    Slice<const char*> conflicts{};
};

struct Command {
    const char* name;
    const char* about = nullptr;  // nullptr: listed without a description
    const char* long_about = nullptr;
    Slice<Arg> args{};
    Slice<Command> subs{};
    const char* hidden_alias = nullptr;
    const char* version = nullptr;  // the -V/--version flag (root only)
    bool hidden = false;
    bool sub_required = false;  // needs a sub-command; alone it shows its help (exit 2)

    constexpr bool has_subs() const { return !subs.empty(); }
};

// The root command "tavro".
const Command& root_command();

// The shells the completion generator knows, in the order of cmd::Shell.
inline constexpr const char* kShellNames[] = {"bash", "elvish", "fish", "powershell", "zsh"};

inline constexpr const char* kHelpCommandAbout =
    "Print this message or the help of the given subcommand(s)";

}  // namespace tavro::cli
