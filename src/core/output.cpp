#include "core/output.h"

#include <cerrno>
#include <cstring>

#include "core/json_stream.h"
#include "core/text.h"
#include "core/utf8.h"

namespace tavro {

namespace {

// Writes `text` into the stream's buffer; false on a failure seen now.
bool put(std::FILE* f, std::string_view text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// Gathers the pieces of an error line in one block and hands the stream whole blocks:
// the error stream is unbuffered, and each write to it is a system call, so a line of up
// to a mebibyte leaves in one write. A piece at least as large as the block goes out as
// it stands, so a long message is never held twice. The block is static storage, not
// heap: an error line can be written when no memory is left, and its pages are touched
// only as far as a line reaches. One line is gathered at a time.
class Blocks {
  public:
    explicit Blocks(std::FILE* f) : f_(f) {}
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    void add(std::string_view text) {
        if (size_ + text.size() > kSize) {
            drain();
            if (text.size() >= kSize) {
                put(f_, text);
                return;
            }
        }
        text.copy(block_ + size_, text.size());
        size_ += text.size();
    }
    // Writes what is gathered and flushes.
    void finish() {
        drain();
        std::fflush(f_);
    }

  private:
    static constexpr std::size_t kSize = std::size_t{1} << 20;
    static inline char block_[kSize];

    void drain() {
        put(f_, std::string_view(block_, size_));
        size_ = 0;
    }

    std::FILE* f_;
    std::size_t size_ = 0;
};

// The human error line: "error: " and the message as shown text (its layout kept only
// for a report the program laid out), written in blocks.
void write_human_error(std::FILE* err, const CliError& e) {
    Blocks line(err);
    line.add("error: ");
    write_shown(
        e.message, [&line](std::string_view part) { line.add(part); },
        e.multiline ? Layout::Kept : Layout::Escaped);
    line.add("\n");
    line.finish();
}

}  // namespace

bool write_all(std::FILE* f, std::string_view text) {
    const bool ok = put(f, text);
    return std::fflush(f) == 0 && ok;
}

void Output::failed(int number) const {
    if (write_failure_ == 0) write_failure_ = number;
}

// A stream that fails without an errno counts as an input/output error.
void Output::failed_now() const {
    failed(errno != 0 ? errno : EIO);
}

void Output::out_flush() const {
    if (std::fflush(out_) != 0) failed_now();
}

void Output::line(std::string_view text) const {
    if (json) return;
    out(text);
    out('\n');
}

void Output::line_of(std::initializer_list<LinePiece> pieces) const {
    if (json) return;
    const auto write = [this](std::string_view part) { out(part); };
    for (const LinePiece& piece : pieces) {
        std::size_t chars = 0;
        if (piece.outside) {
            chars = write_shown(piece.text, write);
        } else {
            out(piece.text);
            if (piece.width > 0) chars = char_count(piece.text);
        }
        for (; chars < piece.width; ++chars) out(' ');
    }
    out('\n');
}

void Output::event(std::string_view human, const Json& data) const {
    if (json) {
        failed(write_json_framed(out_, "{\"data\":", data,
                                 ",\"event\":" + dump_compact(Json(command)) + "}\n"));
    } else {
        line(human);
        out_flush();
    }
}

void Output::success(const Json& data) const {
    if (json) {
        // The envelope's keys are fixed, so their order ("command", "data", "ok") is
        // written out here; only the data goes through the JSON writer.
        failed(write_json_framed(out_, "{\"command\":" + dump_compact(Json(command)) + ",\"data\":",
                                 data, ",\"ok\":true}\n"));
    }
}

void Output::error(const CliError& e) const {
    out_flush();
    // The message may be long (a server's detail): it is never copied whole. In JSON mode
    // the envelope's keys are fixed, so their order is written out here.
    if (json) {
        Blocks envelope(err_);
        envelope.add("{\"command\":" + dump_compact(Json(command)) +
                     ",\"error\":{\"code\":" + dump_compact(Json(slug(e.code))) + ",\"message\":");
        write_json_string(e.message, [&envelope](const char* data, std::size_t n) {
            envelope.add(std::string_view(data, n));
        });
        envelope.add("},\"ok\":false}\n");
        envelope.finish();
    } else {
        write_human_error(err_, e);
    }
}

void Output::raw_out(std::string_view text) const {
    out(text);
}

void Output::json_line(const Json& value) const {
    if (json) failed(write_json_framed_unflushed(out_, "", value, "\n"));
}

void Output::raw_err(std::string_view text) const {
    out_flush();
    write_all(err_, text);
}

bool Output::flush() const {
    out_flush();
    return write_failure_ == 0 && !std::ferror(out_);
}

Result<void> Output::check_written() const {
    out_flush();
    // A pipe whose reader has ended, or a connection its peer closed or reset.
    const bool reader_gone = write_failure_ == EPIPE || write_failure_ == ECONNRESET;
    if (write_failure_ == 0 || reader_gone) return {};
    return fail(
        CliError::failure(std::string("could not write output: ") + std::strerror(write_failure_)));
}

}  // namespace tavro
