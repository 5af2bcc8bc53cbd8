#include "core/output.h"

#include "core/json_stream.h"
#include "core/utf8.h"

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
    // The message may be long (a server's detail): it is written where it stands, never
    // copied, but for the writer's replacement of invalid UTF-8. Whatever is made is made
    // before the first byte is written. In JSON mode the envelope's keys are fixed, so
    // their order is written out here.
    if (json) {
        const std::string head = "{\"command\":" + dump_compact(Json(command)) +
                                 ",\"error\":{\"code\":" + dump_compact(Json(slug(e.code))) +
                                 ",\"message\":";
        const std::string replaced =
            valid_utf8(e.message) ? std::string() : dump_compact(Json(e.message));
        put(err_, head);
        if (replaced.empty()) {
            write_json_string(e.message, [&](const char* data, std::size_t n) {
                put(err_, std::string_view(data, n));
            });
        } else {
            put(err_, replaced);
        }
        write_all(err_, "},\"ok\":false}\n");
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
