#pragma once
// The KEY=VALUE lines of a .env-style text, as `secrets import` reads them.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::commands {

struct DotenvEntry {
    std::string key;
    std::string value;
};

// Every line that yields a pair, in input order (a key given twice appears twice).
// Lines are split at "\n" (a "\r" before it goes with it); each line is trimmed of
// white space; empty lines, lines starting with "#" and lines without "=" are skipped.
// The key is the trimmed text before the first "="; the value is the trimmed text after
// it with every leading and trailing double quote removed. Single quotes, "export" and
// trailing comments have no special meaning.
std::vector<DotenvEntry> parse_dotenv(std::string_view text);

}  // namespace tavro::commands
