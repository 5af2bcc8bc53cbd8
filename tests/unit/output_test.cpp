/*
 * Checks Output's two modes, using temporary files in place of stdout and stderr. JSON mode writes
 * one single-line, sorted-key object per event, success or error and drops plain lines. Human mode
 * writes lines and event labels and prefixes errors. Each Exit code maps to the slug used in error
 * envelopes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/output.h"

namespace tavro {
namespace {

// Captures what an Output writes to its two streams.
struct Captured {
    // tmpfile files are deleted automatically when the destructor closes them.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ~Captured() {
        std::fclose(out);
        std::fclose(err);
    }
    static std::string read(std::FILE* f) {
        // Rewinds first because Output's writes leave the position at the end.
        std::rewind(f);
        std::string s;
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
        return s;
    }
    std::string stdout_text() { return read(out); }
    std::string stderr_text() { return read(err); }
};

TEST(Output, JsonEnvelopesHaveSortedKeysAndOneLine) {
    Captured c;
    // In JSON mode line() writes nothing. An event becomes an object with event and data, success
    // and error become envelopes with command and ok, and errors go to stderr.
    Output o("deploy", true, c.out, c.err);
    o.line("not shown");
    o.event("human", Json{{"phase", "Pending"}});
    o.success(Json{{"z", 1}, {"a", nullptr}});
    // The message tests JSON escaping of a quote, a backslash and a newline.
    o.error(CliError::make(Exit::Budget, "quote \" back\\slash\nnewline"));
    EXPECT_EQ(c.stdout_text(),
              "{\"data\":{\"phase\":\"Pending\"},\"event\":\"deploy\"}\n"
              "{\"command\":\"deploy\",\"data\":{\"a\":null,\"z\":1},\"ok\":true}\n");
    EXPECT_EQ(c.stderr_text(),
              "{\"command\":\"deploy\",\"error\":{\"code\":\"budget_exhausted\","
              "\"message\":\"quote \\\" back\\\\slash\\nnewline\"},\"ok\":false}\n");
}

TEST(Output, HumanModeWritesLinesAndErrorPrefix) {
    Captured c;
    Output o("status", false, c.out, c.err);
    o.line("→ step");
    // In human mode only the event label is printed, without its data, and success prints nothing.
    o.event("  Pending", Json{{"x", 1}});
    o.success(Json::object());
    o.error(CliError::not_found("app 'web' not found in project p"));
    EXPECT_EQ(c.stdout_text(), "→ step\n  Pending\n");
    EXPECT_EQ(c.stderr_text(), "error: app 'web' not found in project p\n");
}

TEST(Output, InvalidUtf8IsReplacedNotThrown) {
    Captured c;
    Output o("logs", true, c.out, c.err);
    // Byte 0xff is not valid UTF-8; it is written as U+FFFD (EF BF BD) instead of raising an
    // exception.
    o.success(Json(std::string("bad \xff byte")));
    EXPECT_EQ(c.stdout_text(), "{\"command\":\"logs\",\"data\":\"bad \xEF\xBF\xBD byte\",\"ok\":true}\n");
}

TEST(Exit, SlugsMatchTheEnvelopeNames) {
    const std::pair<Exit, const char*> table[] = {
        {Exit::Ok, "ok"},           {Exit::Failure, "failure"},  {Exit::Usage, "usage"},
        {Exit::Auth, "auth"},       {Exit::NotFound, "not_found"}, {Exit::Conflict, "conflict"},
        {Exit::DeployFailed, "deploy_failed"}, {Exit::Timeout, "timeout"}, {Exit::Network, "network"},
        {Exit::Budget, "budget_exhausted"}};
    for (auto [code, name] : table) EXPECT_STREQ(slug(code), name);
    EXPECT_EQ(exit_value(Exit::Budget), 9);
}

}  // namespace
}  // namespace tavro
