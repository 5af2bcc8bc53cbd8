#pragma once
// One generator per shell, each over the flattened command tree.
#include <string>
#include <string_view>
#include <vector>

#include "cli/completion_model.h"

namespace tavro::cli {

std::string bash_script(const std::vector<CompletionNode>& nodes);
std::string zsh_script(const std::vector<CompletionNode>& nodes);
std::string fish_script(const std::vector<CompletionNode>& nodes);
std::string elvish_script(const std::vector<CompletionNode>& nodes);
std::string powershell_script(const std::vector<CompletionNode>& nodes);

// Shared by bash and zsh: the loop that walks the typed words before the cursor (the
// array "typed"; `after_loop` is code run before the cursor's mode is set), and the
// functions it calls.
void append_posix_walk(std::string& script, std::string_view after_loop);
void append_posix_tables(std::string& script, const std::vector<CompletionNode>& nodes);

// Text between single quotes, in the quoting rules of the given shell family.
std::string quote_posix(std::string_view text);    // bash, zsh: ' → '\''
std::string quote_doubled(std::string_view text);  // elvish, PowerShell: ' → ''
std::string quote_fish(std::string_view text);     // \ and ' escaped by a backslash

}  // namespace tavro::cli
