#pragma once
// The generated snippets of the completion scripts. A script is the fixed shell code of its
// template in resources/completions/, where a line holding only "@@NAME@@" stands for the
// snippet named NAME: the tables and lists of the command tree, made here from the grammar.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/completion/model.h"
#include "core/expected.h"

namespace tavro::cli {

using Snippets = std::map<std::string, std::string, std::less<>>;

// The template `text` with each marker line replaced by its snippet (text whose lines end
// with a line end, or nothing). Fails, naming it, on a marker without a snippet or a snippet
// that no marker names.
Expected<std::string, std::string> fill_template(std::string_view text, const Snippets& snippets);

// The snippets of each shell's template. Bash and zsh share the walk and the tables of
// posix_tables.sh.
Snippets bash_snippets(const std::vector<CompletionNode>& nodes);
Snippets zsh_snippets(const std::vector<CompletionNode>& nodes);
Snippets posix_table_snippets(const std::vector<CompletionNode>& nodes);
Snippets fish_snippets(const std::vector<CompletionNode>& nodes);
Snippets elvish_snippets(const std::vector<CompletionNode>& nodes);
Snippets powershell_snippets(const std::vector<CompletionNode>& nodes);

// Text between single quotes, in the quoting rules of the given shell family.
std::string quote_posix(std::string_view text);    // bash, zsh: ' → '\''
std::string quote_doubled(std::string_view text);  // elvish, PowerShell: ' → ''
std::string quote_fish(std::string_view text);     // \ and ' escaped by a backslash

}  // namespace tavro::cli
