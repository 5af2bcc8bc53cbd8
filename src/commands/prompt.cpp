#include "commands/prompt.h"

#include <cstdint>
#include <cstdio>

#include "core/output.h"
#include "core/text.h"
#include "core/utf8.h"
#include "platform/fd.h"
#include "platform/terminal.h"

namespace tavro::commands {

namespace {

// An answer longer than this is kept only up to here (it can never be "yes" anyway).
constexpr std::size_t kMaxAnswer = 4096;

// Drops an incomplete UTF-8 sequence that a cut at kMaxAnswer left at the end.
void drop_cut_sequence(std::string& s) {
    for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
        unsigned char c = static_cast<unsigned char>(s[s.size() - back]);
        if (is_utf8_continuation(c)) continue;
        if (utf8_lead_length(c) > back) s.resize(s.size() - back);
        return;
    }
}

}  // namespace

Result<std::string> read_answer(int fd) {
    auto line = platform::read_line(fd, kMaxAnswer);
    if (!line) return fail(CliError::failure(std::move(line).error().text));
    if (line->cut) drop_cut_sequence(line->text);
    if (!valid_utf8(line->text))
        return fail(CliError::failure("stream did not contain valid UTF-8"));
    return std::string(trim(line->text));
}

Result<std::string> prompt(std::string_view question) {
    write_all(stdout, question);  // a failed flush is ignored
    return read_answer(platform::kStandardInput);
}

bool is_yes(std::string_view answer) {
    std::string a = ascii_lower(answer);
    return a == "y" || a == "yes";
}

}  // namespace tavro::commands
