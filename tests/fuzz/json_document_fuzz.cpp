// The document reader against the JSON library's own: for every text both read, the same
// document; for every text the library refuses, its description; and the memory budget
// only ever stops the reading, never changes what is read, and is never passed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/json_builder.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tavro::Json;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = tavro::parse_json(text, &error);
    FUZZ_CHECK(tavro::each_json_key(text, [](int, std::string_view) {}) == doc.has_value());

    // The library alone stops at a NUL byte, and reads any depth.
    if (text.find('\0') != std::string_view::npos) {
        FUZZ_CHECK(!doc);
    } else if (error != "document nested too deeply") {
        try {
            Json library = Json::parse(text.begin(), text.end());
            FUZZ_CHECK(doc && *doc == library);
        } catch (const Json::exception& e) {
            FUZZ_CHECK(!doc && error == tavro::describe_syntax_error(e));
        }
    }

    // A budget of a few bytes per byte of text: read in full, or stopped.
    const std::size_t budget = size * 8;
    tavro::JsonBuilder builder(budget);
    const bool read = text.find('\0') == std::string_view::npos &&
                      error != "document nested too deeply" &&
                      Json::sax_parse(text.begin(), text.end(), &builder);
    FUZZ_CHECK(builder.peak() <= budget);
    if (read) {
        FUZZ_CHECK(doc && std::move(builder).document() == *doc);
    } else if (doc) {
        FUZZ_CHECK(std::move(builder).error().starts_with("document too large"));
    }
    return 0;
}
