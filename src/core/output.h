#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "core/cli_error.h"
#include "core/json.h"

namespace tavro {

// The output sink of one run: human lines or JSON envelopes. Every operation writes
// at most one whole line and flushes it; write failures (a closed pipe) are ignored.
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

    const bool json;
    const std::string command;

  private:
    std::FILE* out_;
    std::FILE* err_;
};

// Writes all of `text` to `f` and flushes; returns false on any failure.
bool write_all(std::FILE* f, std::string_view text);

}  // namespace tavro
