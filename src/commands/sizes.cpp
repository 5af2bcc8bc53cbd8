// `sizes`: the fixed catalog of instance sizes; no network.
#include "commands/app/app.h"
#include "commands/handlers.h"

namespace tavro {

Status cmd_sizes(Output& out) {
    for (const std::string& line : views::size_lines()) out.line(line);
    out.success(views::sizes_data());
    return {};
}

}  // namespace tavro
