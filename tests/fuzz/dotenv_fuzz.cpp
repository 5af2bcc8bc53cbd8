// The .env reader of `secrets import`: any bytes, no crash, and every pair it yields
// keeps the shape the reader promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/secrets/dotenv.h"
#include "core/text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = tavro::commands::parse_dotenv(text);

    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(entries.size() <= lines);

    // The pairs come in input order: each key stands after the previous pair's value, and
    // its value after it (the first occurrence found is never later than the real one).
    std::size_t from = 0;
    for (const auto& e : entries) {
        FUZZ_CHECK(e.key.find('=') == std::string::npos);
        FUZZ_CHECK(e.key.find('\n') == std::string::npos);
        FUZZ_CHECK(e.value.find('\n') == std::string::npos);
        FUZZ_CHECK(tavro::trim(e.key) == e.key);
        FUZZ_CHECK(!e.key.starts_with('#'));
        FUZZ_CHECK(!e.value.starts_with('"') && !e.value.ends_with('"'));
        const std::size_t key_at = text.find(e.key, from);
        FUZZ_CHECK(key_at != std::string_view::npos);
        const std::size_t value_at = text.find(e.value, key_at + e.key.size() + 1);
        FUZZ_CHECK(value_at != std::string_view::npos);
        from = value_at + e.value.size();
    }
    return 0;
}
