#pragma once
// One field of a command struct together with the id of the argument that fills it. The id
// is the field's own name: `TAVRO_FIELD(Logs, stream)` makes both the id "stream" and the
// member access `&Logs::stream` from the one word, so a field cannot be filled from another
// argument's value. Every struct of cli/cli.h lists its fields so in `kFields`; the
// conversion (cli/convert.cpp) fills a struct by walking that list, and the tests walk it
// to see each value land in its own field.
#include <tuple>

namespace tavro::cli {

template <class S, class T>
struct Field {
    const char* id;
    T S::*member;
};

template <class S, class T>
constexpr Field<S, T> field(const char* id, T S::*member) {
    return {id, member};
}

}  // namespace tavro::cli

#define TAVRO_FIELD(Struct, name) ::tavro::cli::field(#name, &Struct::name)
