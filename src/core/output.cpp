#include "core/output.h"

#include <memory>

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

// Hands the JSON writer's output to a stream in large pieces, so that a big value is
// written as it is serialized instead of being held whole as text first. After a
// failed write the rest is dropped.
class StreamSink final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit StreamSink(std::FILE* f) : f_(f) {}

    void write_character(char c) override {
        buf_.push_back(c);
        if (buf_.size() >= kChunk) drain();
    }
    void write_characters(const char* s, std::size_t n) override {
        if (buf_.size() + n > kChunk) {
            drain();
            if (n >= kChunk) return put(s, n);
        }
        buf_.append(s, n);
    }
    void text(std::string_view s) { write_characters(s.data(), s.size()); }

    // Writes what is left and flushes the stream.
    void finish() {
        drain();
        std::fflush(f_);
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    void drain() {
        put(buf_.data(), buf_.size());
        buf_.clear();
    }
    void put(const char* s, std::size_t n) {
        if (ok_ && n > 0 && std::fwrite(s, 1, n, f_) != n) ok_ = false;
    }

    std::FILE* f_;
    std::string buf_;
    bool ok_ = true;
};

// One compact JSON value in place of the JSON writer's dump: the same bytes, invalid
// UTF-8 replaced.
void write_compact(const std::shared_ptr<StreamSink>& sink, const Json& value) {
    nlohmann::detail::serializer<Json> writer(sink, ' ', Json::error_handler_t::replace);
    writer.dump(value, false, false, 0);
}

// One line: `head`, the compact form of `value`, `tail` and "\n", written to `f` as
// the value is serialized. The envelope's keys are fixed, so their order is written
// out here; only the value goes through the JSON writer.
void write_wrapped(std::FILE* f, std::string_view head, const Json& value, std::string_view tail) {
    auto sink = std::make_shared<StreamSink>(f);
    try {
        sink->text(head);
        write_compact(sink, value);
        sink->text(tail);
        sink->text("\n");
    } catch (const std::exception&) {
        // Output is best effort: a value that cannot be written ends the line here.
    }
    sink->finish();
}

}  // namespace

void Output::line(std::string_view text) const {
    if (!json) write_line(out_, std::string(text));
}

void Output::event(std::string_view human, const Json& data) const {
    if (json) {
        write_wrapped(out_, "{\"data\":", data, ",\"event\":" + dump_compact(Json(command)) + "}");
    } else {
        write_line(out_, std::string(human));
    }
}

void Output::success(const Json& data) const {
    if (json) {
        write_wrapped(out_, "{\"command\":" + dump_compact(Json(command)) + ",\"data\":", data,
                      ",\"ok\":true}");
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

void Output::raw_out(std::string_view text) const { write_all(out_, text); }
void Output::raw_err(std::string_view text) const { write_all(err_, text); }

}  // namespace tavro
