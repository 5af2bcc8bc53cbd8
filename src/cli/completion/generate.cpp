// Builds the completion script of one shell and writes it to the standard output: the
// fixed shell code of its template (resources/completions/, embedded here) with the
// tables of the command tree. The build runs it once per shell and embeds the scripts in
// the program, so that `tavro completions SHELL` only writes bytes.
//
//     tavro_completions_gen bash|elvish|fish|powershell|zsh > SCRIPT
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/completion/snippets.h"

namespace tavro::resources {
extern const char bash_bash[];
extern const std::size_t bash_bash_size;
extern const char zsh_zsh[];
extern const std::size_t zsh_zsh_size;
extern const char posix_walk_sh[];
extern const std::size_t posix_walk_sh_size;
extern const char posix_tables_sh[];
extern const std::size_t posix_tables_sh_size;
extern const char fish_fish[];
extern const std::size_t fish_fish_size;
extern const char elvish_elv[];
extern const std::size_t elvish_elv_size;
extern const char powershell_ps1[];
extern const std::size_t powershell_ps1_size;
}  // namespace tavro::resources

namespace tavro::cli {

namespace {

namespace res = resources;

Expected<std::string, std::string> posix_script(std::string_view text, Snippets snippets,
                                                const std::vector<CompletionNode>& nodes) {
    TAVRO_TRY_ASSIGN(snippets["POSIX_TABLES"],
                     fill_template({res::posix_tables_sh, res::posix_tables_sh_size},
                                   posix_table_snippets(nodes)));
    snippets["POSIX_WALK"] = std::string(res::posix_walk_sh, res::posix_walk_sh_size);
    return fill_template(text, snippets);
}

Expected<std::string, std::string> script(std::string_view shell) {
    const std::vector<CompletionNode> nodes = completion_nodes("tavro");
    if (shell == "bash")
        return posix_script({res::bash_bash, res::bash_bash_size}, bash_snippets(nodes), nodes);
    if (shell == "zsh")
        return posix_script({res::zsh_zsh, res::zsh_zsh_size}, zsh_snippets(nodes), nodes);
    if (shell == "fish")
        return fill_template({res::fish_fish, res::fish_fish_size}, fish_snippets(nodes));
    if (shell == "elvish")
        return fill_template({res::elvish_elv, res::elvish_elv_size}, elvish_snippets(nodes));
    if (shell == "powershell")
        return fill_template({res::powershell_ps1, res::powershell_ps1_size},
                             powershell_snippets(nodes));
    return Unexpected("no such shell: " + std::string(shell));
}

}  // namespace

}  // namespace tavro::cli

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tavro_completions_gen bash|elvish|fish|powershell|zsh\n", stderr);
        return 2;
    }
    auto text = tavro::cli::script(argv[1]);
    if (!text) {
        std::fprintf(stderr, "tavro_completions_gen: %s\n", text.error().c_str());
        return 1;
    }
    if (std::fwrite(text->data(), 1, text->size(), stdout) != text->size() ||
        std::fflush(stdout) != 0) {
        std::fputs("tavro_completions_gen: cannot write the script\n", stderr);
        return 1;
    }
    return 0;
}
