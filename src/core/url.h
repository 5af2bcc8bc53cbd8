#pragma once
// Percent-encoding of text placed into a URL: "%" and two upper-case hexadecimal digits
// for each byte that needs it. The three functions differ only in the bytes they keep.
#include <string>
#include <string_view>

namespace tavro {

// A query value: every byte outside A-Z a-z 0-9 - . _ ~ is encoded.
std::string urlencode(std::string_view text);

// A name inserted into a request path as typed: only the bytes that would end the path
// or make the URL unreadable are encoded (blanks, control bytes, DEL, "%", "?", "#").
// "/" and non-ASCII bytes stay.
std::string path_segment(std::string_view text);

// Text that must stay one whole path segment whatever it holds: the bytes path_segment
// encodes, and also "/", "\", every non-ASCII byte, and the dots of a "." or ".."
// segment.
std::string strict_path_segment(std::string_view text);

}  // namespace tavro
