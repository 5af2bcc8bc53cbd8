#include "cli/completions.h"

#include "cli/completion_scripts.h"

namespace tavro::cli {

std::string completion_script(cmd::Shell shell) {
    auto nodes = cli::completion_nodes("tavro");
    switch (shell) {
        case cmd::Shell::Bash:
            return cli::bash_script(nodes);
        case cmd::Shell::Elvish:
            return cli::elvish_script(nodes);
        case cmd::Shell::Fish:
            return cli::fish_script(nodes);
        case cmd::Shell::Powershell:
            return cli::powershell_script(nodes);
        case cmd::Shell::Zsh:
            return cli::zsh_script(nodes);
    }
    return cli::bash_script(nodes);
}

}  // namespace tavro::cli
