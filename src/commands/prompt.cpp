#include "commands/prompt.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/text.h"
#include "core/utf8.h"

namespace tavro {

namespace {

// An answer longer than this is kept only up to here (it can never be "yes" anyway).
constexpr std::size_t kMaxAnswer = 4096;

// Drops an incomplete UTF-8 sequence that a cut at kMaxAnswer left at the end.
void drop_cut_sequence(std::string& s) {
    for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
        unsigned char c = static_cast<unsigned char>(s[s.size() - back]);
        if (is_utf8_continuation(c)) continue;
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : 4;
        if (len > back) s.resize(s.size() - back);
        return;
    }
}

}  // namespace

Result<std::string> read_answer(int fd) {
    std::string line;
    bool cut = false;
    for (;;) {
        char c = 0;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(CliError::failure(std::strerror(errno)));
        }
        if (n == 0) break;
        if (line.size() < kMaxAnswer) {
            line.push_back(c);
        } else {
            cut = true;
        }
        if (c == '\n') break;
    }
    if (cut) drop_cut_sequence(line);
    if (!valid_utf8(line)) return fail(CliError::failure("stream did not contain valid UTF-8"));
    return std::string(trim(line));
}

Result<std::string> prompt(std::string_view question) {
    write_all(stdout, question);  // a failed flush is ignored
    return read_answer(STDIN_FILENO);
}

bool is_yes(std::string_view answer) {
    std::string a = ascii_lower(answer);
    return a == "y" || a == "yes";
}

}  // namespace tavro
