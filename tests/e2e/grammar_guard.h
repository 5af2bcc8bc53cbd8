#pragma once
// Command-line tests need the full grammar; builds with the placeholder parser skip them.
#include "harness/harness.h"

namespace tavro::test {

inline bool grammar_available() {
    static const bool available = run_tavro({"logout", "--help"}).code == 0;
    return available;
}

#define TAVRO_NEEDS_GRAMMAR() \
    if (!::tavro::test::grammar_available()) GTEST_SKIP() << "command grammar not in this build"

}  // namespace tavro::test
