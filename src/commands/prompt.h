#pragma once
// A question on the terminal, answered with one line on stdin.
#include <string>
#include <string_view>

#include "core/expected.h"

namespace tavro::commands {

// Writes `question` to stdout without a line end, flushes, reads one line from stdin and
// returns it with white space trimmed at both ends. The end of input gives the empty
// answer; a read error or text that is not UTF-8 is Failure (1) with the reader's text.
Result<std::string> prompt(std::string_view question);

// The reading half of `prompt`, on any file descriptor: bytes up to and including the
// first line feed, or up to the end of input. Never reads past the line feed.
Result<std::string> read_answer(int fd);

// "y" or "yes" in any ASCII letter case.
bool is_yes(std::string_view answer);

}  // namespace tavro::commands
