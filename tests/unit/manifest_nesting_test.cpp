// The bound on how deeply a manifest may nest tables and arrays, whatever the layout.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "harness/text.h"
#include "manifest/app_toml.h"
#include "manifest/nesting.h"

namespace tavro::manifest {
namespace {

using test::last_line;

const std::string kTooDeep = "tables and arrays nested too deeply (more than 100 levels)";

std::string rep(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Runs `fn` on a thread whose stack is far smaller than a process's usual one: a reader
// that recursed without bound would crash the test.
void on_small_stack(const std::function<void()>& fn) {
    constexpr std::size_t kStack = 1024 * 1024;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kStack), 0);
    pthread_t thread;
    auto body = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A document nesting fast on few lines: an array of inline tables, each holding a long dotted key
// whose value opens the next array on the next line.
std::string inline_tables_in_arrays(std::size_t rows, std::size_t parts) {
    std::string key = "b" + rep(".b", parts - 1);
    return "app = \"x\"\na = [\n" + rep("{ " + key + " = [\n", rows) + "1\n" + rep("]}\n", rows) +
           "]\n";
}

struct Layout {
    const char* name;
    std::string (*make)(std::size_t depth);  // a document nesting exactly `depth` levels
    std::uint32_t line;                      // where depth kMaxNesting + 1 is refused
};

const Layout kLayouts[] = {
    {"dotted key", [](std::size_t d) { return "app = \"a\"\nx" + rep(".x", d) + " = 1\n"; }, 2},
    {"table header", [](std::size_t d) { return "app = \"a\"\n[x" + rep(".x", d - 1) + "]\n"; }, 2},
    {"header through an array of tables",
     [](std::size_t d) { return "app = \"a\"\n[[a]]\n[a" + rep(".x", d - 2) + "]\n"; }, 3},
    {"headers of arrays of tables",
     [](std::size_t d) {
         std::string text = "app = \"a\"\n";
         std::string key = "a";
         for (std::size_t i = 0; i < d / 2; ++i, key += ".a") text += "[[" + key + "]]\n";
         return text + (d % 2 ? "x = []\n" : "");
     },
     52},
    {"dotted key after an array of tables elsewhere",
     [](std::size_t d) {
         return "app = \"x\"\nproject = \"p\"\n[[s]]\n[t]\nk" + rep(".k", d - 1) + " = 1\n";
     },
     5},
    {"header after many arrays of tables elsewhere",
     [](std::size_t d) {
         std::string text = "app = \"a\"\n";
         for (int i = 0; i < 60; ++i) text += "[[t" + std::to_string(i) + "]]\n";
         return text + "[x" + rep(".x", d - 1) + "]\n";
     },
     62},
    {"header through an array of tables spelled otherwise",
     [](std::size_t d) {
         return "app = \"a\"\n[[ 'a b' . \"c\" ]]\n[ \"a\\u0020b\" .c" + rep(" . x", d - 3) + "]\n";
     },
     3},
    {"header through a table of a new element",
     [](std::size_t d) {
         // The second element of `s` has no array `t`: its `t` is a plain table.
         return "app = \"a\"\n[[s]]\n[[s.t]]\n[[s]]\n[s.t" + rep(".x", d - 3) + "]\n";
     },
     5},
    {"nested arrays",
     [](std::size_t d) { return "app = \"a\"\nx = " + rep("[", d) + rep("]", d) + "\n"; }, 2},
    {"nested inline tables",
     [](std::size_t d) { return "app = \"a\"\nx = " + rep("{x = ", d) + "1" + rep("}", d) + "\n"; },
     2},
    {"arrays across lines with comments",
     [](std::size_t d) {
         return "app = \"a\"\nx = [\n" + rep("# ]]] }}}\n[ # [[[\n", d - 1) + rep("]\n", d);
     },
     202},
    {"inline tables with dotted keys in arrays across lines",
     [](std::size_t d) {
         std::size_t rows = (d - 2) / 3, parts = d - 1 - 3 * rows;
         return "app = \"a\"\na = [\n" + rep("{ b.b = [\n", rows) + "{ c" + rep(".c", parts - 1) +
                " = 1 }\n" + rep("]}\n", rows) + "]\n";
     },
     36},
    {"header, dotted key and inline tables",
     [](std::size_t d) {
         return "app = \"a\"\n[h.h]\nk.k = " + rep("{x = ", d - 3) + "1" + rep("}", d - 3) + "\n";
     },
     3},
    {"strings holding brackets between levels",
     [](std::size_t d) {
         const std::string row = "\"]]\\\"]\", ''']]'''', \"\"\"]]\\\"\"\"\"\"\", '}', [\n";
         return "app = \"a\"\nx = [\n" + rep(row, d - 1) + "1" + rep("]", d) + "\n";
     },
     102},
};

TEST(ManifestNesting, DeepestAllowedReadsAndOneMoreIsRefusedInEveryLayout) {
    on_small_stack([] {
        for (const Layout& l : kLayouts) {
            SCOPED_TRACE(l.name);
            auto ok = parse_app_toml(l.make(kMaxNesting));
            EXPECT_TRUE(ok.ok()) << (ok.ok() ? "" : ok.error());
            auto refused = parse_app_toml(l.make(kMaxNesting + 1));
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(last_line(refused.error()), kTooDeep) << refused.error().substr(0, 300);
            const std::string head = "TOML parse error at line " + std::to_string(l.line) + ",";
            EXPECT_EQ(refused.error().rfind(head, 0), 0u) << refused.error().substr(0, 300);
        }
    });
}

TEST(ManifestNesting, FarBeyondTheBoundIsRefusedNotACrash) {
    on_small_stack([] {
        for (const std::string& text : {
                 inline_tables_in_arrays(40, 513),  // 20,000 levels in 40 lines
                 // As many rows as the reader's own bound on nested values lets through.
                 inline_tables_in_arrays(126, 513),
                 "app = \"a\"\nx" + rep(".x", 100000) + " = 1\n",
                 "app = \"a\"\n[x" + rep(".x", 100000) + "]\n",
                 "app = \"a\"\nx = " + rep("[", 100000) + rep("]", 100000) + "\n",
             }) {
            auto r = parse_app_toml(text);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(last_line(r.error()), kTooDeep);
        }
    });
}

TEST(ManifestNesting, RefusalIsPlacedInCodePoints) {
    // 102 quoted parts: the 101st dot makes the 101st table.
    auto r = parse_app_toml("\"é\"" + rep(".\"é\"", 101) + " = 1\n");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().substr(0, r.error().find('\n')), "TOML parse error at line 1, column 404");
    auto nested = parse_app_toml("app = \"é\"\nx = " + rep("[", 101) + rep("]", 101) + "\n");
    ASSERT_FALSE(nested.ok());
    const std::string line = "x = " + rep("[", 101) + rep("]", 101);
    EXPECT_EQ(nested.error(), "TOML parse error at line 2, column 105\n  |\n2 | " + line + "\n  |" +
                                  std::string(105, ' ') + "^\n" + kTooDeep + "\n");
}

TEST(ManifestNesting, StringsAndCommentsDoNotCount) {
    const std::string noise = rep("[{.", 1000);
    AppToml t;
    on_small_stack([&] {
        auto r =
            parse_app_toml("app = \"" + noise + "\" # " + noise + "\n" + "a = '" + noise + "'\n" +
                           "b = '''\n" + noise + "\n'''\n" + "c = \"\"\"\n" + noise +
                           "\\\"\"\"\n\"\"\"\n" + "\"" + noise + "\" = 1\n[x.'" + noise + "']\n");
        ASSERT_TRUE(r.ok()) << r.error().substr(0, 300);
        t = r.value();
    });
    EXPECT_EQ(t.app, noise);
}

TEST(ManifestNesting, StringEndsAreFoundAsTheReaderFindsThem) {
    // Whatever comes before, nesting that follows a string is still counted.
    const std::string deep = "x = " + rep("[", kMaxNesting + 1) + rep("]", kMaxNesting + 1) + "\n";
    for (const char* before : {
             "s = \"\"\"a\"\"\"\"\"\n",  // two quotes of the text, then the closing three
             "s = '''a''''\n",
             "s = \"q\\\"[[\"\n",
             "s = \"\"\"a\\\\\"\"\"\n",  // an escaped backslash before the closing quotes
             "s = 'lit\\'\n",            // no escapes in literal strings
             "s = \"\"\n",
             "# \" ''' \"\"\"\n",
         }) {
        SCOPED_TRACE(before);
        auto r = parse_app_toml("app = \"a\"\n" + std::string(before) + deep);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(last_line(r.error()), kTooDeep);
        EXPECT_EQ(r.error().rfind("TOML parse error at line 3,", 0), 0u)
            << r.error().substr(0, 200);
    }
}

}  // namespace
}  // namespace tavro::manifest
