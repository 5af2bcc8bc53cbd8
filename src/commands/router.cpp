#include "commands/router.h"

#include <variant>

#include "commands/account/account.h"
#include "commands/app/app.h"
#include "commands/pg/pg.h"
#include "commands/secrets/secrets.h"
#include "commands/self/self.h"

namespace tavro {

Status dispatch(const Cli& cli, Output& out) {
    // Each command struct has one handler, `run(cli, command, out)`, declared by its family.
    return std::visit([&](const auto& command) { return run(cli, command, out); }, cli.cmd);
}

}  // namespace tavro
