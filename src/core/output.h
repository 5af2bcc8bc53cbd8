#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "core/cli_error.h"
#include "core/json.h"

namespace tavro {

// The output sink of one run: human lines or JSON envelopes. Every operation writes whole
// lines; write failures (a closed pipe) are ignored. Lines and raw text wait in the
// stream's buffer, so that a long listing leaves in few large writes; they reach the
// reader when the buffer fills, at a progress event or a success envelope (both flushed at
// once), at `flush()`, or when the process ends. Whatever goes to the error stream first
// flushes the output, so that the two keep their order. A command that waits (for a
// poll, a person or a long transfer) flushes before it does.
class Output {
  public:
    Output(std::string command, bool json, std::FILE* out = stdout, std::FILE* err = stderr)
        : json(json), command(std::move(command)), out_(out), err_(err) {}

    void line(std::string_view text) const;
    void event(std::string_view human, const Json& data) const;
    void success(const Json& data) const;
    void error(const CliError& e) const;

    // Raw writes for streams with their own formats (NDJSON rows, scripts, protocol
    // answers). `text` is written as given; nothing is added.
    void raw_out(std::string_view text) const;
    void raw_err(std::string_view text) const;

    // Hands what waits in the output buffer to the reader. False once the output has
    // failed (nobody reads it any more).
    bool flush() const;

    const bool json;
    const std::string command;

  private:
    std::FILE* out_;
    std::FILE* err_;
};

// Writes all of `text` to `f` and flushes; returns false on any failure.
bool write_all(std::FILE* f, std::string_view text);

}  // namespace tavro
