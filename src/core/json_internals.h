#pragma once
// The JSON library's private parts that the program relies on, named here and nowhere
// else. They belong to no published interface of the library and may change in any
// release, so the build stops on any version but the one they were checked against.
//
// Before moving the version below, check in the new release that:
//  - detail::serializer<Json> is still built from (output adapter, indent character, error
//    handler) and that dump(value, pretty, ensure_ascii, indent_step, 0) still writes the
//    same bytes as Json::dump (the writer in json_stream.cpp, and its test against
//    dump_compact, depend on it);
//  - detail::output_adapter_protocol<char> is still the adapter interface it writes
//    through (write_character, write_characters), held by std::shared_ptr;
//  - detail::to_chars(first, last, double) still writes a finite double in the shortest
//    form that dump() gives it, within 64 bytes, and returns the end (the log row reader
//    writes numbers with it);
//  - freeing an array or object with no element still allocates nothing, while freeing
//    one with elements may (json_value::destroy moves them to a std::vector first):
//    release_json in json.cpp empties a document from its leaves upwards (JsonDocument
//    frees every document read from outside so, and the builder a partly built one when
//    memory runs out), and relies on that;
//  - the library's reader (lexer.hpp, parser.hpp) still gives the same values and error
//    texts as the program's own reader in json_reader.cpp, which follows its rules
//    (the fuzz target json_document compares the two);
//  - a value is still 16 bytes and objects are still std::map, arrays std::vector and
//    strings std::string held by pointer: the reader's memory estimate counts them so.
#include <nlohmann/json.hpp>

static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11 &&
                  NLOHMANN_JSON_VERSION_PATCH == 2,
              "the private parts used below were checked against nlohmann-json 3.11.2 only");
static_assert(sizeof(nlohmann::json) == 16);

namespace tavro::json_internals {

// The library's compact and pretty writer, writing through an OutputAdapter.
using Serializer = nlohmann::detail::serializer<nlohmann::json>;
using OutputAdapter = nlohmann::detail::output_adapter_protocol<char>;

// Writes `value` (finite) in the shortest form that dump() gives a double into
// [first, last), which must hold 64 bytes; returns the end of what was written.
inline char* write_double(char* first, const char* last, double value) {
    return nlohmann::detail::to_chars(first, last, value);
}

}  // namespace tavro::json_internals
