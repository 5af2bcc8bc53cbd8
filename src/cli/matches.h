#pragma once
// What the parser collected, level by level (root, command, sub-command), before it is
// turned into a Cli.
#include <string>
#include <vector>

#include "cli/grammar.h"

namespace tavro::cli {

// One argument given on the command line with its values in order (none for a flag).
struct Hit {
    const Arg* arg;
    std::vector<std::string> values;
};

// One command of the chosen path with the arguments it declares. A global option is
// kept at the level that declares it, wherever it was typed.
struct Level {
    const Command* cmd;
    std::vector<Hit> hits;
    std::size_t next_positional = 0;
    std::size_t word_index = 0;  // index of the command's name in the arguments (0: root)

    const Hit* find(std::string_view id) const {
        for (const Hit& h : hits)
            if (id == h.arg->id) return &h;
        return nullptr;
    }
};

using Levels = std::vector<Level>;

}  // namespace tavro::cli
