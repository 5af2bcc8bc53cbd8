// The yes/no question on the terminal: one line read and trimmed, never past its line
// feed, and the answers that count as yes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "commands/prompt.h"

namespace tavro::commands {
namespace {

// Feeds `input` through a pipe (closed after writing) and reads one answer.
Result<std::string> answer_from(const std::string& input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    auto r = read_answer(fds[0]);
    close(fds[0]);
    return r;
}

TEST(Prompt, ReadsOneTrimmedLine) {
    EXPECT_EQ(*answer_from("  YES \r\nrest\n"), "YES");
    EXPECT_EQ(*answer_from(""), "");
    EXPECT_EQ(*answer_from("y"), "y");
    auto bad = answer_from("\xff\n");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, Exit::Failure);
    auto closed = read_answer(-1);
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error().message, "Bad file descriptor");
    // A very long line is cut without being mistaken for bad text.
    EXPECT_TRUE(answer_from(std::string(4095, 'a') + "é\n").ok());
}

TEST(Prompt, StopsAtTheLineFeed) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "n\ny\n", 4), 4);
    EXPECT_EQ(*read_answer(fds[0]), "n");
    EXPECT_EQ(*read_answer(fds[0]), "y");
    close(fds[1]);
    close(fds[0]);
}

TEST(Prompt, AcceptsOnlyYesInAnyCase) {
    for (const char* a : {"y", "Y", "yes", "YES", "Yes", "yEs"}) EXPECT_TRUE(is_yes(a)) << a;
    for (const char* a : {"", "n", "yep", "ye", "no", "y es", "ｙ"}) EXPECT_FALSE(is_yes(a)) << a;
}

}  // namespace
}  // namespace tavro::commands
