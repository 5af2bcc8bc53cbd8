// The credentials file reader: any content is either a well-formed record or nothing,
// and a record read back from what save() writes is the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "session/credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto creds = tavro::session::Credentials::parse(text);
    if (!creds) return 0;
    // A NUL byte never belongs to a readable file: the reader must have seen it.
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    auto again = tavro::session::Credentials::parse(creds->file_text());
    FUZZ_CHECK(again && *again == *creds);
    return 0;
}
