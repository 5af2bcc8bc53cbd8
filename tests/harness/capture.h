#pragma once
// What code run inside the test process writes to a FILE*: a temporary file stands in for
// the stream, and is read back from its start.
#include <cstdio>
#include <string>

namespace tavro::test {

// Everything written to `f` so far, from its start.
std::string read_stream(std::FILE* f);

// Two temporary streams to hand to an Output (the same one twice where the order of
// stdout and stderr lines matters).
struct Captured {
    Captured();
    ~Captured();
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    std::FILE* out;
    std::FILE* err;
    std::string out_text() const { return read_stream(out); }
    std::string err_text() const { return read_stream(err); }
};

}  // namespace tavro::test
