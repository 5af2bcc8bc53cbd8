#include "cli/completions.h"

namespace tavro {

std::string completion_script(cmd::Shell) { return {}; }

}  // namespace tavro
