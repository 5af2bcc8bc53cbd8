#include "commands/secrets/dotenv.h"

#include "core/text.h"
#include "core/utf8.h"

namespace tavro::commands {

namespace {

std::string_view strip_double_quotes(std::string_view v) {
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return v;
}

}  // namespace

std::vector<DotenvEntry> parse_dotenv(std::string_view text) {
    std::vector<DotenvEntry> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // A "\r" before the line feed is white space, so trimming drops it.
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        out.push_back({std::string(trim(line.substr(0, eq))),
                       std::string(strip_double_quotes(trim(line.substr(eq + 1))))});
    }
    return out;
}

}  // namespace tavro::commands
