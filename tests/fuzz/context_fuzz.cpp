// The saved-context reader: any content gives a project text or nothing, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "session/resolve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto project = tavro::session::context_project(text);
    // A NUL byte never belongs to a readable file: the reader must have seen it.
    FUZZ_CHECK(!project || text.find('\0') == std::string_view::npos);
    return 0;
}
