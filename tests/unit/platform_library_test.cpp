// A system library loaded on first use: its functions, or one form of error that names the
// library, whether the library or one of its symbols is missing.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/library.h"

namespace tavro::platform {
namespace {

struct Strlen {
    std::size_t (*strlen)(const char*) = nullptr;
};

TEST(Library, LoadsOnFirstUseOrSaysWhyNot) {
    Library<Strlen> libc("libc.so.6", [](Symbols& s, Strlen& f) { s("strlen", f.strlen); });
    auto loaded = libc.get();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ((*loaded)->strlen("four"), 4u);

    Library<Strlen> missing_symbol("libc.so.6", [](Symbols& s, Strlen& f) {
        s("strlen", f.strlen);
        s("no_such_function_here", f.strlen);
    });
    for (int i = 0; i < 2; ++i) {
        auto again = missing_symbol.get();
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error(), "cannot load libc.so.6: missing symbols");
    }

    Library<Strlen> missing_library("libno-such-library.so.0",
                                    [](Symbols& s, Strlen& f) { s("strlen", f.strlen); });
    auto none = missing_library.get();
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(none.error().starts_with("cannot load libno-such-library.so.0: ")) << none.error();
    EXPECT_NE(none.error().find("libno-such-library.so.0: cannot open shared object file"),
              std::string::npos)
        << none.error();
}

}  // namespace
}  // namespace tavro::platform
