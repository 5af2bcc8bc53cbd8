#pragma once
// Percent-encoding of text placed into a URL: "%" and two upper-case hexadecimal digits
// for each byte that needs it.
#include <string>
#include <string_view>

namespace tavro {

// A query value: every byte outside A-Z a-z 0-9 - . _ ~ is encoded.
std::string urlencode(std::string_view text);

// What path_segment does with the bytes of UTF-8 sequences (0x80 and above). They cannot
// split or move a segment, and libcurl percent-encodes them itself before sending, so API
// paths keep them as typed; a URL that may be shown in a message encodes them here.
enum class NonAscii { Kept, Encoded };

// A name or id placed in a request path, so that it stays exactly that one segment of
// that path whatever it holds: encoded are the bytes that would end the path or make the
// URL unreadable (blanks, control bytes, DEL, "%", "?", "#"), the separators "/" and "\",
// and every dot of a segment made only of dots ("." and ".." climb the path once libcurl
// or a server removes dot segments; longer runs are folded by some servers too). Other
// dots stay, and so does every other byte outside the set above.
std::string path_segment(std::string_view text, NonAscii non_ascii = NonAscii::Kept);

// Whether `text` cannot stay one component of a path once a server decodes and cleans
// it, however it was encoded: it is empty or only dots, or it holds "/" or "\". A server
// that cleans paths answers such a request with a redirect to another resource; where the
// name comes from the user and the peer is known to do so, refuse the name instead.
bool leaves_a_cleaned_path(std::string_view text);

}  // namespace tavro
