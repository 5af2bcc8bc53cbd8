// The saved-context reader: any content gives a project text or nothing, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "session/resolve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto project = tavro::context_project(text);
    // A NUL byte never belongs to a readable file: the reader must have seen it.
    if (project && text.find('\0') != std::string_view::npos) std::abort();
    return 0;
}
