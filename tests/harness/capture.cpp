// Temporary streams read back from their start.
#include "harness/capture.h"

#include <stdexcept>

namespace tavro::test {

std::string read_stream(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
    return s;
}

Captured::Captured() : out(std::tmpfile()), err(std::tmpfile()) {
    if (!out || !err) throw std::runtime_error("tmpfile failed");
}

Captured::~Captured() {
    std::fclose(out);
    std::fclose(err);
}

}  // namespace tavro::test
