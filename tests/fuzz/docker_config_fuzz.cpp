// The Docker configuration rewrite: an accepted content comes back with every member
// as it was, every number spelt as in the source, and the one helper entry set; an
// input the rewrite could not carry whole (not one object, text after a NUL byte, a
// number that would change) is refused, so the file is never written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/account/configure_docker.h"
#include "core/json.h"
#include "core/text.h"
#include "fuzz_check.h"

namespace {

// Sees the source text of every float as the reader reads it (the SAX interface passes
// it along): each one must be written back exactly as it stands.
struct FloatSpellings : tavro::Json::json_sax_t {
    bool all_kept = true;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t value, const string_t& source) override {
        if (tavro::dump_compact(tavro::Json(value)) != source) all_kept = false;
        return true;
    }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const tavro::Json::exception&) override {
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string registry = "reg.example";
    auto config = tavro::commands::with_cred_helper(text, registry);
    if (!config) return 0;

    if (tavro::is_blank(text)) {
        FUZZ_CHECK(tavro::dump_compact(*config) == R"({"credHelpers":{"reg.example":"tavro"}})");
        return 0;
    }
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    auto before = tavro::parse_json(text);
    FUZZ_CHECK(before && (*before)->is_object());
    FloatSpellings floats;
    FUZZ_CHECK(tavro::Json::sax_parse(text.begin(), text.end(), &floats) && floats.all_kept);

    // Every member but the helper entry is what it was.
    tavro::Json expected = **before;
    auto helpers = expected.find("credHelpers");
    if (helpers == expected.end() || !helpers->is_object()) {
        expected["credHelpers"] = tavro::Json::object();
    }
    expected["credHelpers"][registry] = "tavro";
    FUZZ_CHECK(**config == expected);

    // What is written reads back as the same document, and a second run changes nothing.
    const std::string written = tavro::dump_pretty(*config);
    auto reread = tavro::parse_json(written);
    FUZZ_CHECK(reread && **reread == **config);
    auto again = tavro::commands::with_cred_helper(written, registry);
    FUZZ_CHECK(again && tavro::dump_pretty(*again) == written);
    return 0;
}
