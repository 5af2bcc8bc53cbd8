#pragma once
// Reading JSON text: one pass that hands each value to a consumer as it is read.
//
// The reader keeps nothing of the text: a string is checked and measured first, then its
// consumer may decline it or refuse the room it needs before it is made, once, at its
// decoded length. A syntax error is described exactly as the JSON library's own reader
// describes it ("parse error at line L, column C: syntax error while parsing value -
// invalid literal"), without the input it read; only a number too large for a double is
// quoted ("number overflow parsing '1e999'"), as the library does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// What becomes of a text that is not valid UTF-8.
enum class InvalidUtf8 {
    Refuse,   // a syntax error where it stands in a string, as the library reports it
    Replace,  // the text is read as utf8_lossy makes it, without making it
};

// The consumer of the reader's events. Each event returns false to stop the reading.
class JsonEvents {
  public:
    virtual ~JsonEvents() = default;

    // Whether the next string value (`key` false) or member key is wanted: when it is
    // not, the reader only checks it and string() or key() receive an empty text.
    virtual bool wants_text(bool key) {
        (void)key;
        return true;
    }
    // Before the reader takes `bytes` of memory for a while: the text of a string or key
    // it then hands over, or a long number's text it converts (and may quote in its error).
    virtual bool make_room(std::size_t bytes) {
        (void)bytes;
        return true;
    }

    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool number_integer(std::int64_t value) = 0;
    virtual bool number_unsigned(std::uint64_t value) = 0;
    virtual bool number_float(double value) = 0;
    // The decoded text, made to its length; the consumer may take it.
    virtual bool string(std::string& text) = 0;
    virtual bool key(std::string& text) = 0;
    virtual bool start_object() = 0;
    virtual bool end_object() = 0;
    virtual bool start_array() = 0;
    virtual bool end_array() = 0;
    // The text is no JSON document: `message` says where and why. The reading ends.
    virtual void syntax_error(std::string message) = 0;
};

// Reads `text` as one JSON document (white space around it allowed, nothing else),
// handing its values to `events`. True when it was read whole; false after a syntax
// error, or when an event stopped the reading. A NUL byte ends the text, as it does for
// the library's reader: callers that must see every byte refuse one first.
bool read_json(std::string_view text, InvalidUtf8 invalid, JsonEvents& events);

}  // namespace tavro
