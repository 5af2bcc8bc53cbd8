#pragma once
// What the JSON library's own reader makes of a text: the reference the program's reader
// is held to, the same documents (number kinds included) and the same error texts.
// Header-only and free of GoogleTest, so that the fuzz targets share it with the unit tests.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace tavro::test {

// The library's error text as the program's reader words it: the bracketed id and the
// input read ("; last read: '...'") dropped.
inline std::string library_error_text(const Json::exception& e) {
    std::string_view what = e.what();
    auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
    return std::string(what.substr(0, what.find("; last read")));
}

struct LibraryReading {
    std::optional<Json> document;
    std::string error;  // when there is no document
};

// The library's reading of `text` (which it ends at a NUL byte, and reads at any depth).
inline LibraryReading library_parse(std::string_view text) {
    try {
        return {Json::parse(text.begin(), text.end()), ""};
    } catch (const Json::exception& e) {
        return {std::nullopt, library_error_text(e)};
    }
}

// The same document, down to the kind of each number (1, -1 and 1.0 are three kinds).
inline bool same_document(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same_document(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !same_document(i.value(), j.value())) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace tavro::test
