#include "core/json_stream.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

#include "core/json_internals.h"

namespace tavro {

namespace {

// Collects the output and hands it to the stream in pieces of about 64 KiB.
class StreamSink final : public json_internals::OutputAdapter {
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

    // Writes what is left and, when asked, flushes; the errno of the first write that
    // failed, 0 when none did.
    int finish(bool flush = true) {
        drain();
        if (flush && std::fflush(f_) != 0) failed();
        return failure_;
    }
    // Ends the writing where it stands: memory ran out while the value was written.
    int finish_out_of_memory(bool flush) {
        if (failure_ == 0) failure_ = ENOMEM;
        return finish(flush);
    }

  private:
    static constexpr std::size_t kChunk = 64 * 1024;

    void drain() {
        put(buf_.data(), buf_.size());
        buf_.clear();
    }
    void put(const char* s, std::size_t n) {
        if (failure_ == 0 && n > 0 && std::fwrite(s, 1, n, f_) != n) failed();
    }
    // Keeps the errno of the first failure; a stream that fails without one counts as an
    // input/output error. Out of line, so that the writes that succeed stay small.
    [[gnu::noinline, gnu::cold]] void failed() {
        if (failure_ == 0) failure_ = errno != 0 ? errno : EIO;
    }

    std::FILE* f_;
    std::string buf_;
    int failure_ = 0;
};

// The compact writer. Containers, strings, integers, booleans and null are written here;
// floating-point numbers go through the JSON library's own writer, whose number format
// they must keep.
class CompactWriter {
  public:
    explicit CompactWriter(const std::shared_ptr<StreamSink>& sink)
        : sink_(*sink), library_(sink, ' ', Json::error_handler_t::replace) {}

    void value(const Json& v) {
        switch (v.type()) {
            case Json::value_t::null:
                return sink_.text("null");
            case Json::value_t::boolean:
                return sink_.text(v.get<bool>() ? "true" : "false");
            case Json::value_t::number_integer:
                return integer(v.get<std::int64_t>());
            case Json::value_t::number_unsigned:
                return integer(v.get<std::uint64_t>());
            case Json::value_t::string:
                return string(v.get_ref<const std::string&>());
            case Json::value_t::array: {
                sink_.write_character('[');
                bool first = true;
                for (const Json& item : v) {
                    if (!first) sink_.write_character(',');
                    first = false;
                    value(item);
                }
                return sink_.write_character(']');
            }
            case Json::value_t::object: {
                sink_.write_character('{');
                bool first = true;
                for (const auto& [key, item] : v.get_ref<const Json::object_t&>()) {
                    if (!first) sink_.write_character(',');
                    first = false;
                    string(key);
                    sink_.write_character(':');
                    value(item);
                }
                return sink_.write_character('}');
            }
            default:
                return library_.dump(v, false, false, 0);
        }
    }

  private:
    template <typename Int>
    void integer(Int n) {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        sink_.write_characters(digits, static_cast<std::size_t>(end - digits));
    }

    // Quotation mark, backslash and control characters escaped as the library does, and
    // invalid UTF-8 replaced as it does; every other byte written as it is.
    void string(const std::string& s) {
        write_json_string(
            s, [&](const char* data, std::size_t n) { sink_.write_characters(data, n); });
    }

    StreamSink& sink_;
    json_internals::Serializer library_;
};

}  // namespace

namespace {

int write_framed(std::FILE* f, std::string_view head, const Json& value, std::string_view tail,
                 bool flush) {
    auto sink = std::make_shared<StreamSink>(f);
    try {
        sink->text(head);
        CompactWriter(sink).value(value);
        sink->text(tail);
    } catch (const std::exception&) {
        // Only an exhausted memory gets here; the line ends where the writing stopped.
        return sink->finish_out_of_memory(flush);
    }
    return sink->finish(flush);
}

}  // namespace

int write_json_framed(std::FILE* f, std::string_view head, const Json& value,
                      std::string_view tail) {
    return write_framed(f, head, value, tail, true);
}

int write_json_framed_unflushed(std::FILE* f, std::string_view head, const Json& value,
                                std::string_view tail) {
    return write_framed(f, head, value, tail, false);
}

}  // namespace tavro
