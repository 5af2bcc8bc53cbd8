/*
 * Tells whether a descriptor is a terminal and reads one typed line.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include "platform/fd.h"

namespace tavro::platform {

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

Expected<TypedLine, SysError> read_line(int fd, std::size_t max_kept) {
    TypedLine line;
    for (;;) {
        char c = 0;
        TAVRO_TRY_ASSIGN(auto got, read_some(fd, &c, 1));
        if (got == 0) break;
        if (line.text.size() < max_kept) {
            line.text.push_back(c);
        } else {
            line.cut = true;
        }
        if (c == '\n') break;
    }
    return line;
}

}  // namespace tavro::platform
