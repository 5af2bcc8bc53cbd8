// The document reader against the JSON library's own: for every text both read, the same
// document; for every text the library refuses, its description. A text read with invalid
// UTF-8 replaced is read as its replaced text would be; members read alone are those
// members of the document; and the memory budget only ever stops the reading, never
// changes what is read, and is never passed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/json_builder.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "harness/json_library.h"

namespace {

using tavro::InvalidUtf8;
using tavro::Json;

// The program's reading against the library's, unless the text holds what only the
// program refuses: a NUL byte (the library stops there) or a nesting beyond the bound.
void check_against_library(std::string_view text,
                           const tavro::Expected<tavro::JsonDocument, std::string>& doc) {
    if (text.find('\0') != std::string_view::npos) {
        FUZZ_CHECK(!doc);
        return;
    }
    if (!doc && doc.error() == "document nested too deeply") return;
    const tavro::test::LibraryReading library = tavro::test::library_parse(text);
    FUZZ_CHECK(doc.ok() == library.document.has_value());
    if (doc) {
        FUZZ_CHECK(tavro::test::same_document(*doc, *library.document));
    } else {
        FUZZ_CHECK(doc.error() == library.error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = tavro::parse_json(text);
    FUZZ_CHECK(tavro::each_json_key(text, [](int, std::string_view) {}).ok() == doc.ok());
    check_against_library(text, doc);
    const bool too_deep = !doc && doc.error() == "document nested too deeply";

    // Replacing invalid UTF-8 as the text is read is reading the replaced text.
    const std::string lossy = tavro::utf8_lossy(text);
    auto replaced = tavro::parse_json(text, {.invalid = InvalidUtf8::Replace});
    auto from_lossy = tavro::parse_json(lossy);
    FUZZ_CHECK(replaced.ok() == from_lossy.ok());
    if (replaced) {
        FUZZ_CHECK(tavro::test::same_document(*replaced, *from_lossy));
    } else {
        FUZZ_CHECK(replaced.error() == from_lossy.error());
    }

    // Members of the outermost object, read alone.
    auto member = [&](const char* name) {
        std::optional<std::string> value;
        if (replaced && (*replaced)->is_object()) {
            const Json& object = **replaced;
            auto it = object.find(name);
            if (it != object.end() && it->is_string()) value = it->get<std::string>();
        }
        return value;
    };
    const auto members = tavro::json_member_strings(text, {"a", "b"}, InvalidUtf8::Replace);
    FUZZ_CHECK(members.size() == 2 && members[0] == member("a") && members[1] == member("b"));
    FUZZ_CHECK(tavro::json_member_string(text, "a", InvalidUtf8::Replace) == member("a"));

    // A budget of a few bytes per byte of text: read in full, or stopped.
    const std::size_t budget = size * 8;
    tavro::JsonBuilder builder(budget);
    const bool read = text.find('\0') == std::string_view::npos && !too_deep &&
                      tavro::read_json(text, InvalidUtf8::Refuse, builder);
    FUZZ_CHECK(builder.peak() <= budget);
    if (read) {
        FUZZ_CHECK(doc && tavro::test::same_document(std::move(builder).document(), *doc));
    } else if (doc) {
        FUZZ_CHECK(std::move(builder).error().starts_with("document too large"));
    }
    return 0;
}
