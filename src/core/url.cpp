/*
 * Percent-encodes text placed in URLs through one loop that takes a per-byte predicate. urlencode
 * encodes every byte outside the unreserved set. path_segment encodes bytes that would break a
 * path, the separators, the dots of a segment made only of dots, and, on request, non-ASCII bytes.
 * leaves_a_cleaned_path judges a name without encoding it.
 */
#include "core/url.h"

namespace tavro {

namespace {

// Each byte the predicate marks becomes "%" and two upper-case hex digits, high nibble first: a
// space (0x20) gives "%20". The reserve covers only the unencoded size.
template <class Encoded>
std::string percent_encode(std::string_view text, Encoded encoded) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (encoded(c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0f]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

bool breaks_a_path(unsigned char c) {
    // Everything up to 0x20 covers the C0 controls and the space.
    return c <= 0x20 || c == 0x7f || c == '%' || c == '?' || c == '#';
}

bool only_dots(std::string_view text) {
    return !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
}

}  // namespace

std::string urlencode(std::string_view text) {
    return percent_encode(text, [](unsigned char c) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        return !unreserved;
    });
}

std::string path_segment(std::string_view text, NonAscii non_ascii) {
    // Decided once for the whole text, so "a.." keeps its dots while ".." becomes "%2E%2E".
    const bool dots_only = only_dots(text);
    const bool encode_non_ascii = non_ascii == NonAscii::Encoded;
    return percent_encode(text, [dots_only, encode_non_ascii](unsigned char c) {
        return breaks_a_path(c) || c == '/' || c == '\\' || (dots_only && c == '.') ||
               (encode_non_ascii && c >= 0x80);
    });
}

bool leaves_a_cleaned_path(std::string_view text) {
    return text.empty() || only_dots(text) || text.find_first_of("/\\") != std::string_view::npos;
}

}  // namespace tavro
