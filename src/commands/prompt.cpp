#include "commands/prompt.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/text.h"

namespace tavro {

namespace {

// An answer longer than this is kept only up to here (it can never be "yes" anyway).
constexpr std::size_t kMaxAnswer = 4096;

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xe  ? 3
                          : (c >> 3) == 0x1e ? 4
                                             : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : c & (0x7f >> len);
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += len;
    }
    return true;
}

// Drops an incomplete UTF-8 sequence that a cut at kMaxAnswer left at the end.
void drop_cut_sequence(std::string& s) {
    for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
        unsigned char c = static_cast<unsigned char>(s[s.size() - back]);
        if ((c & 0xc0) == 0x80) continue;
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
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    };
    std::string a = lower(answer);
    return a == "y" || a == "yes";
}

}  // namespace tavro
