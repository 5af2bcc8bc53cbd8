// Lines of printed text.
#include "harness/text.h"

namespace tavro::test {

// A trailing line feed adds no empty line: "a\n\nb" gives ["a", "", "b"], "a\n" gives ["a"], and
// "" gives nothing.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<Json> json_lines(const std::string& text) {
    std::vector<Json> out;
    for (const std::string& line : split_lines(text)) {
        Json doc = Json::parse(line, nullptr, false);
        // A bad line stays in the output as a marker string, so the output keeps one entry per
        // line.
        out.push_back(doc.is_discarded() ? Json("not JSON: " + line) : std::move(doc));
    }
    return out;
}

std::string last_line(const std::string& text) {
    auto lines = split_lines(text);
    return lines.empty() ? std::string() : lines.back();
}

}  // namespace tavro::test
