/*
 * Parses dotenv-style text into key/value entries and checks whether a byte string is well-formed
 * UTF-8. The two functions are independent of each other, and both work on views without copying
 * until an entry is stored.
 */
#include "commands/dotenv.h"

#include "core/text.h"

namespace tavro {

namespace {

// Strips every leading and every trailing double quote rather than one matched pair, so `""a""`
// gives `a`, a lone `"` gives an empty value, and single quotes are kept.
std::string_view strip_double_quotes(std::string_view v) {
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return v;
}

}  // namespace

// Blank lines, "#" lines and lines with no "=" are skipped. The split happens at the first "=", so
// "A=b=c" yields key "A" and value "b=c". Empty keys and repeated keys are kept in input order.
std::vector<DotenvEntry> parse_dotenv(std::string_view text) {
    std::vector<DotenvEntry> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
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

// Lead bytes 0x80–0xC1 (continuations or overlong two-byte forms) and 0xF5 and up are refused.
// `cont` checks the bound itself, so a sequence cut short at the end of the text returns false
// instead of reading past it.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    auto cont = [&](std::size_t k) { return k < n && (byte(k) & 0xc0) == 0x80; };
    while (i < n) {
        unsigned char c = byte(i);
        if (c < 0x80) {
            ++i;
        } else if (c >= 0xc2 && c <= 0xdf) {
            if (!cont(i + 1)) return false;
            i += 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            if (!cont(i + 1) || !cont(i + 2)) return false;
            unsigned char c1 = byte(i + 1);
            if (c == 0xe0 && c1 < 0xa0) return false;   // overlong
            if (c == 0xed && c1 >= 0xa0) return false;  // surrogate
            i += 3;
        } else if (c >= 0xf0 && c <= 0xf4) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
            unsigned char c1 = byte(i + 1);
            if (c == 0xf0 && c1 < 0x90) return false;  // overlong
            if (c == 0xf4 && c1 >= 0x90) return false;  // above U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace tavro
