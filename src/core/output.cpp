#include "core/output.h"

#include "core/json_stream.h"

namespace tavro {

bool write_all(std::FILE* f, std::string_view text) {
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fflush(f) == 0 && ok;
}

namespace {

void write_line(std::FILE* f, std::string text) {
    text.push_back('\n');
    write_all(f, text);
}

}  // namespace

void Output::line(std::string_view text) const {
    if (!json) write_line(out_, std::string(text));
}

void Output::event(std::string_view human, const Json& data) const {
    if (json) {
        write_json_framed(out_, "{\"data\":", data,
                          ",\"event\":" + dump_compact(Json(command)) + "}\n");
    } else {
        write_line(out_, std::string(human));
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
    if (json) {
        Json env{{"command", command},
                 {"error", Json{{"code", slug(e.code)}, {"message", e.message}}},
                 {"ok", false}};
        write_line(err_, dump_compact(env));
    } else {
        write_line(err_, "error: " + e.message);
    }
}

void Output::raw_out(std::string_view text) const {
    write_all(out_, text);
}
void Output::raw_err(std::string_view text) const {
    write_all(err_, text);
}

}  // namespace tavro
