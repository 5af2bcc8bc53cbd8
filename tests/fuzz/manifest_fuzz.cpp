// The app.toml reader as `tavro validate` reaches it, fed from memory instead of the file.
// A manifest that reads must also write out as text that reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "manifest/app_toml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto manifest = tavro::manifest::app_toml_from_bytes(bytes);
    if (!manifest) return 0;
    auto again = tavro::manifest::parse_app_toml(manifest.value().serialize());
    FUZZ_CHECK(again && again.value() == manifest.value());
    return 0;
}
