/*
 * Tests parse_dotenv, which turns .env text into key and value entries in file order, and
 * valid_utf8, the strict UTF-8 check. pairs_of flattens the entries into pairs so that whole
 * results compare in one step.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/secrets/dotenv.h"
#include "core/utf8.h"

namespace tavro::commands {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairs_of(std::string_view text) {
    Pairs out;
    for (auto& e : parse_dotenv(text)) out.emplace_back(e.key, e.value);
    return out;
}

// Whole lines starting with # after any blanks are comments, and a # later in a line is kept.
// "export " stays part of the key. Keys and values are trimmed, including Unicode blanks. Runs of
// double quotes are stripped from the ends of a value, while single quotes are kept. Lines without
// "=" are skipped, CRLF ends a line but a lone CR does not, and a repeated key gives two entries.
TEST(Dotenv, ReadsLinesAsTheImportTakesThem) {
    struct Case {
        const char* name;
        std::string text;
        Pairs want;
    };
    const std::vector<Case> cases = {
        {"mixed file",
         "# a comment\n\nexport A=1\nB = \"two\"\nC='3'\nD\nE=5 # not a comment\r\n",
         {{"export A", "1"}, {"B", "two"}, {"C", "'3'"}, {"E", "5 # not a comment"}}},
        {"empty input", "", {}},
        {"blank and indented comment lines", "   \n\t# x=1\n \r\n", {}},
        {"last line without line end", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
        {"runs of double quotes all go",
         "A=\"\"x\"\"\nB=\"\nC=\"a\"b\"",
         {{"A", "x"}, {"B", ""}, {"C", "a\"b"}}},
        {"split at the first equals sign",
         "URL=a=b=c\n=v\nK=",
         {{"URL", "a=b=c"}, {"", "v"}, {"K", ""}}},
        {"key given twice stays twice", "A=1\nA=2", {{"A", "1"}, {"A", "2"}}},
        {"unicode blanks are trimmed", "\xc2\xa0K\xe2\x80\x83=\xe3\x80\x80v\xc2\xa0", {{"K", "v"}}},
        {"lone carriage return stays inside a line", "A=x\ry\n", {{"A", "x\ry"}}},
        {"quotes inside the key are kept", "\"K\"=v", {{"\"K\"", "v"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(pairs_of(c.text), c.want) << c.name;
}

// Text that is cut short, overlong encodings, surrogates and code points past U+10FFFF are all
// rejected.
TEST(Dotenv, Utf8Check) {
    EXPECT_TRUE(valid_utf8(""));
    EXPECT_TRUE(valid_utf8("plain"));
    EXPECT_TRUE(valid_utf8("→ ✓ — \xf0\x9f\x98\x80"));
    EXPECT_FALSE(valid_utf8("\xff"));
    EXPECT_FALSE(valid_utf8("\xc3"));              // cut short
    EXPECT_FALSE(valid_utf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(valid_utf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(valid_utf8("\xf4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
}  // namespace tavro::commands
