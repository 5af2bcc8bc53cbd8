/*
 * Returns one shell's completion script as a view over text linked into the program, so nothing is
 * built or allocated when it is asked for. Each view carries its own size, so the text need not
 * end in a NUL.
 */
#include "cli/completions.h"

// The finished scripts, built from resources/completions/ and the grammar when the
// program is built (src/cli/completion/generate.cpp).
namespace tavro::resources {
extern const char completions_bash[];
extern const std::size_t completions_bash_size;
extern const char completions_elv[];
extern const std::size_t completions_elv_size;
extern const char completions_fish[];
extern const std::size_t completions_fish_size;
extern const char completions_ps1[];
extern const std::size_t completions_ps1_size;
extern const char completions_zsh[];
extern const std::size_t completions_zsh_size;
}  // namespace tavro::resources

namespace tavro::cli {

std::string_view completion_script(cmd::Shell shell) {
    namespace res = resources;
    // Bash breaks out to the shared return below, which also serves any value outside the listed
    // enumerators.
    switch (shell) {
        case cmd::Shell::Bash:
            break;
        case cmd::Shell::Elvish:
            return {res::completions_elv, res::completions_elv_size};
        case cmd::Shell::Fish:
            return {res::completions_fish, res::completions_fish_size};
        case cmd::Shell::Powershell:
            return {res::completions_ps1, res::completions_ps1_size};
        case cmd::Shell::Zsh:
            return {res::completions_zsh, res::completions_zsh_size};
    }
    return {res::completions_bash, res::completions_bash_size};
}

}  // namespace tavro::cli
