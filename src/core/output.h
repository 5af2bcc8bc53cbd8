#pragma once
// The output of one run: human text, or JSON envelopes for scripts and agents (`--json`).
// Every call writes whole lines (raw text excepted: it is written as given); a failed
// write to stdout does not stop the command, and the first one is kept for the end of the
// run (`check_written`). The standard output is buffered, so that a long
// listing leaves in few large writes; it reaches the reader when its buffer fills, when a
// call below flushes it, at `flush()`, or when the process ends. Anything written to the
// error stream flushes the standard output first, so the two keep their order; a command
// that waits (for a poll, a person or a long transfer) calls `flush()` before it does.
//
// What each call writes, in human mode / in JSON mode:
// - line(text): `text` and a line end to stdout, buffered / nothing.
// - line_of(pieces): the pieces one after the other, written as they are made (never
//   gathered into one text), and a line end to stdout, buffered / nothing.
// - event(human, data): `human` and a line end to stdout, flushed / the compact line
//   {"data":data,"event":command} to stdout, flushed.
// - success(data): nothing / the compact line {"command":command,"data":data,"ok":true}
//   to stdout, flushed (the data is written as it is serialized, never held whole).
// - error(e): "error: " + e.message as shown text (see CliError) and a line end to
//   stderr / the compact line
//   {"command":command,"error":{"code":slug(e.code),"message":e.message},"ok":false} to
//   stderr; in both, stdout is flushed first and stderr after. The entry point calls it
//   once, for the error that ends the run; commands return their errors instead.
// - raw_out(text): `text` to stdout as given, buffered, in both modes (NDJSON rows,
//   completion scripts, protocol answers).
// - json_line(value): nothing / the compact form of `value` and a line end to stdout,
//   buffered, written as it is serialized (an NDJSON row of a reply's records).
// - raw_err(text): `text` to stderr as given, after flushing stdout; flushed; both modes.
// - flush(): hands what waits in stdout's buffer to the reader; false once the output has
//   failed (nobody reads it any more, or it takes nothing more).
// - check_written(): flushes, then tells whether everything written to stdout reached it:
//   Failure (1) "could not write output: <the system's reason>" once a write failed, but
//   for a reader that has gone (EPIPE, `| head -1`, or a connection reset), which is not
//   the command's failure.
// "stdout" and "stderr" are the two streams given at construction (tests pass others).
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/cli_error.h"
#include "core/expected.h"
#include "core/json.h"

namespace tavro {

// A piece of a human line (Output::line_of): text of the program's own, written as it is,
// or a text from outside (a platform reply's), written as write_shown makes it, its
// control characters and direction marks escaped; either followed by blanks up to `width`
// code points (never cut). Plain texts convert to pieces of the program's own.
struct LinePiece {
    LinePiece(std::string_view own) : text(own) {}
    LinePiece(const char* own) : text(own) {}
    LinePiece(const std::string& own) : text(own) {}
    LinePiece(std::string_view text, bool outside, std::size_t width)
        : text(text), outside(outside), width(width) {}

    std::string_view text;
    bool outside = false;
    std::size_t width = 0;
};

// A text from outside as a piece of a human line, padded to `width` code points.
inline LinePiece outside_text(std::string_view text, std::size_t width = 0) {
    return {text, true, width};
}
// The program's own text padded to `width` code points.
inline LinePiece padded(std::string_view own, std::size_t width) {
    return {own, false, width};
}

// The output sink of one run (see above for what each call writes).
class Output {
  public:
    Output(std::string command, bool json, std::FILE* out = stdout, std::FILE* err = stderr)
        : json(json), command(std::move(command)), out_(out), err_(err) {}

    void line(std::string_view text) const;
    void line_of(std::initializer_list<LinePiece> pieces) const;
    void event(std::string_view human, const Json& data) const;
    void success(const Json& data) const;
    void error(const CliError& e) const;

    void raw_out(std::string_view text) const;
    void json_line(const Json& value) const;
    void raw_err(std::string_view text) const;

    bool flush() const;
    Result<void> check_written() const;

    const bool json;
    const std::string command;

  private:
    // Writes to stdout, keeping the errno of the first that fails.
    void out(std::string_view text) const {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out_) != text.size())
            failed_now();
    }
    void out(char c) const {
        if (std::fputc(c, out_) == EOF) failed_now();
    }
    void out_flush() const;
    // Keeps `number` as the errno of the first failed write, unless one is kept already
    // (0: nothing failed).
    void failed(int number) const;
    // The same for the errno that the write just made left; out of line, so that the
    // writes that succeed stay small.
    [[gnu::noinline, gnu::cold]] void failed_now() const;

    std::FILE* out_;
    std::FILE* err_;
    mutable int write_failure_ = 0;  // errno of the first failed write to stdout, or 0
};

// Writes all of `text` to `f` and flushes; returns false on any failure.
bool write_all(std::FILE* f, std::string_view text);

}  // namespace tavro
