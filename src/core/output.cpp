#include "core/output.h"

#include <algorithm>

#include "core/json_stream.h"

namespace tavro {

namespace {

// Writes `text` into the stream's buffer; false on a failure seen now.
bool put(std::FILE* f, std::string_view text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

void put_line(std::FILE* f, std::string_view text) {
    put(f, text);
    std::fputc('\n', f);
}

// Gathers what is written to a stream that may be unbuffered (stderr is), so that it
// leaves in one write; beyond a mebibyte, in writes of about that size, a longer run going
// out where it stands, so that a long text is never held twice. Room for the `expected`
// bytes (at most the mebibyte) is taken before anything is gathered.
class Gathered {
  public:
    Gathered(std::FILE* f, std::size_t expected) : f_(f) {
        text_.reserve(std::min(expected, kPiece));
    }
    void operator()(const char* data, std::size_t n) {
        if (text_.size() + n > kPiece) {
            hand_over();
            if (n >= kPiece) {
                put(f_, std::string_view(data, n));
                return;
            }
        }
        text_.append(data, n);
    }
    void operator()(std::string_view s) { (*this)(s.data(), s.size()); }
    // Writes what is gathered and flushes.
    void finish() {
        hand_over();
        std::fflush(f_);
    }

  private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    void hand_over() {
        put(f_, text_);
        text_.clear();
    }

    std::FILE* f_;
    std::string text_;
};

}  // namespace

bool write_all(std::FILE* f, std::string_view text) {
    const bool ok = put(f, text);
    return std::fflush(f) == 0 && ok;
}

void Output::line(std::string_view text) const {
    if (!json) put_line(out_, text);
}

void Output::event(std::string_view human, const Json& data) const {
    if (json) {
        write_json_framed(out_, "{\"data\":", data,
                          ",\"event\":" + dump_compact(Json(command)) + "}\n");
    } else {
        put_line(out_, human);
        std::fflush(out_);
    }
}

void Output::success(const Json& data) const {
    if (json) {
        // The envelope's keys are fixed, so their order ("command", "data", "ok") is
        // written out here; only the data goes through the JSON writer.
        write_json_framed(out_, "{\"command\":" + dump_compact(Json(command)) + ",\"data\":", data,
                          ",\"ok\":true}\n");
    }
}

void Output::error(const CliError& e) const {
    std::fflush(out_);
    // The message may be long (a server's detail): it is never copied whole. In JSON mode
    // the envelope's keys are fixed, so their order is written out here.
    if (json) {
        Gathered envelope(err_, e.message.size() + 128);
        envelope("{\"command\":" + dump_compact(Json(command)) +
                 ",\"error\":{\"code\":" + dump_compact(Json(slug(e.code))) + ",\"message\":");
        write_json_string(e.message, envelope);
        envelope("},\"ok\":false}\n");
        envelope.finish();
    } else {
        put(err_, "error: ");
        put(err_, e.message);
        write_all(err_, "\n");
    }
}

void Output::raw_out(std::string_view text) const {
    put(out_, text);
}

void Output::raw_err(std::string_view text) const {
    std::fflush(out_);
    write_all(err_, text);
}

bool Output::flush() const {
    return std::fflush(out_) == 0 && !std::ferror(out_);
}

}  // namespace tavro
