// rollback, run and destroy (its question answered on a real pseudo-terminal).
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "pty_session.h"

namespace {

using namespace tavro::test;  // NOLINT

using Change = AppTest;

// A rollback without --to still sends the toVersion key, as JSON null, and the printed version
// comes from the reply's status.currentVersion (6 here), not from the request.
TEST_F(Change, RollbackWithoutVersionSendsNull) {
    const char* reply =
        R"({"metadata":{"id":"a1"},"status":{"currentVersion":6,"phase":"Rolling"}})";
    // kWeb is the path of app "web" (id "a1"). The fixture's SetUp already answers the apps list,
    // so only the rollback reply is set here.
    api.on("POST", kWeb + std::string("/rollback"), Reply::json(200, reply));
    auto r = tavro({"rollback", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Rolled back web to v6.\n");
    EXPECT_EQ(body_of("POST", kWeb + std::string("/rollback")), R"({"spec":{"toVersion":null}})");
    // rfind(…, 0) returns 0 only when the header starts with "application/json", so a parameter
    // after the media type still passes. A missing header becomes "" through value_or and fails.
    EXPECT_EQ(api.only("POST", kWeb + std::string("/rollback"))
                  .header("Content-Type")
                  .value_or("")
                  .rfind("application/json", 0),
              0u);

    // In --json mode the reply object is passed through whole inside the envelope. Parsing and
    // compact dumping the expected reply makes the comparison independent of the raw text's
    // spacing.
    auto j = tavro({"rollback", "-a", "web", "--json"});
    EXPECT_EQ(j.out, envelope("rollback", tavro::dump_compact(*tavro::parse_json(reply))));
}

TEST_F(Change, RollbackToAVersionReportsTheServersVersion) {
    api.on("POST", kWeb + std::string("/rollback"),
           Reply::json(200, R"({"status":{"currentVersion":"3"}})"));
    // --to 3 is sent as the number 3. The reply's currentVersion is the string "3", which is not
    // read as a number, so the line shows v0: the printed version always follows the reply's
    // field.
    auto r = tavro({"rollback", "-a", "web", "--to", "3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Rolled back web to v0.\n");
    EXPECT_EQ(body_of("POST", kWeb + std::string("/rollback")), R"({"spec":{"toVersion":3}})");
}

// A 409 maps to exit 5 (conflict). With --json, the server's detail goes to stderr as an error
// envelope and stdout stays empty.
TEST_F(Change, RollbackConflict) {
    api.on("POST", kWeb + std::string("/rollback"),
           Reply::json(409, R"({"detail":"no earlier version"})"));
    auto r = tavro({"rollback", "-a", "web", "--to", "1", "--json"});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, error_envelope("rollback", "conflict", "no earlier version"));
}

// Everything after the first "--" is the command, sent as a JSON array word for word. A later "--"
// that follows a word ("sh -c -- …") is kept in the command.
TEST_F(Change, RunSendsThePreparedWords) {
    api.on("POST", kWeb + std::string("/runs"),
           Reply::json(201, R"({"name":"run-7f2","status":"Pending"})"));
    auto r = tavro({"run", "-a", "web", "--", "sh", "-c", "--", "echo hi"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Started run run-7f2 for web.\n");
    EXPECT_EQ(body_of("POST", kWeb + std::string("/runs")),
              R"({"spec":{"command":["sh","-c","--","echo hi"]}})");
    // The app is resolved first by listing the project's apps ("web" gives id "a1"), then the run
    // is posted; exactly these two requests are made.
    EXPECT_EQ(api.calls(),
              (Strings{"GET /v1/projects/proj/apps", "POST /v1/projects/proj/apps/a1/runs"}));

    // body_of uses api.only, which wants a single matching request, so the first run's POST is
    // cleared before the second run.
    api.clear_requests();
    // Leading "--" words are all dropped, so three of them leave an empty command. An empty
    // --image is still sent as "image":"" rather than left out.
    auto j = tavro({"run", "-a", "web", "--image", "", "--json", "--", "--", "--"});
    EXPECT_EQ(j.code, 0) << j.err;
    EXPECT_EQ(j.out, envelope("run", R"({"name":"run-7f2","status":"Pending"})"));
    EXPECT_EQ(body_of("POST", kWeb + std::string("/runs")),
              R"({"spec":{"command":[],"image":""}})");
}

TEST_F(Change, RunWithoutNameAndWithRefusal) {
    api.on("POST", kWeb + std::string("/runs"), Reply::json(200, R"({"status":"Pending"})"));
    auto r = tavro({"run", "-a", "web", "--image", "reg/x:1", "--", "--", "--", "echo", "hi"});
    EXPECT_EQ(r.code, 0) << r.err;
    // A 200 is accepted as well as 201. A reply without "name" prints an empty name, which leaves
    // two spaces in the line.
    EXPECT_EQ(r.out, "✓ Started run  for web.\n");
    EXPECT_EQ(body_of("POST", kWeb + std::string("/runs")),
              R"({"spec":{"command":["echo","hi"],"image":"reg/x:1"}})");

    // The later registration for the same method and path answers the next call.
    api.on("POST", kWeb + std::string("/runs"),
           Reply::json(422, R"({"detail":"command is empty"})"));
    // With no command at all, the request is still posted. The server's 422 maps to exit 2, with
    // its detail as a plain error line and nothing on stdout.
    r = tavro({"run", "-a", "web"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: command is empty\n");
    EXPECT_EQ(r.out, "");
}

// Each Destroy test starts with the DELETE of app "web" answered by an empty 202, so a test only
// registers replies it changes.
class Destroy : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        api.on("DELETE", kWeb, Reply::empty(202));
    }
    // Runs the real binary on a pseudo-terminal with only HOME, PATH and TERM=dumb set. It waits
    // for "[y/N]: " and then types `answer`; the result holds the exit code and everything the
    // terminal showed.
    PtyResult on_terminal(const Strings& args, const std::string& answer) const {
        Strings argv{TAVRO_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_on_pty(argv,
                          {"HOME=" + home.path, std::string("PATH=") + kDefaultPath, "TERM=dumb"},
                          cwd.path, "[y/N]: ", answer);
    }
    // Tests check that the output starts with this whole text, so the question is printed before
    // anything else.
    static constexpr const char* kQuestion =
        "Destroy app 'web'? This deletes its pods, ingress, and domains. [y/N]: ";
};

TEST_F(Destroy, AcceptedAnswersOnATerminal) {
    // Accepted answers are "y" or "yes" in any letter case, with surrounding blanks ignored, ended
    // by either a carriage return or a newline.
    for (const char* answer : {"y\r", "  YES  \r", "Yes\n"}) {
        api.clear_requests();
        PtyResult r = on_terminal({"destroy", "-a", "web"}, answer);
        EXPECT_EQ(r.exit_code, 0) << answer << r.screen;
        // The terminal shows line ends as "\r\n", because the pseudo-terminal turns each "\n" into
        // "\r\n"; the expected text below follows that.
        EXPECT_EQ(r.screen.rfind(kQuestion, 0), 0u) << r.screen;
        EXPECT_NE(r.screen.find("✓ Destroying web (teardown is level-triggered).\r\n"),
                  std::string::npos)
            << r.screen;
        EXPECT_EQ(api.calls(),
                  (Strings{"GET /v1/projects/proj/apps", "DELETE /v1/projects/proj/apps/a1"}));
    }
}

TEST_F(Destroy, OtherAnswersAbortBeforeAnyRequest) {
    // n, yep, ye, an empty line, and the end of input (Ctrl-D on an empty line).
    for (const char* answer : {"n\r", "yep\r", "ye\r", "\r", "\x04"}) {
        PtyResult r = on_terminal({"destroy", "-a", "web"}, answer);
        // Every other answer exits 2 with "error: aborted". No request is sent, not even the app
        // lookup, as the check after the loop shows.
        EXPECT_EQ(r.exit_code, 2) << r.screen;
        EXPECT_NE(r.screen.find("error: aborted\r\n"), std::string::npos) << r.screen;
        EXPECT_EQ(r.screen.find("Destroying"), std::string::npos);
    }
    EXPECT_TRUE(api.requests().empty());
}

// The question uses the name as typed and comes before the lookup. Only after a yes is the app
// list fetched, so an unknown name fails with exit 4 after one request and no DELETE.
TEST_F(Destroy, AsksBeforeLookingTheAppUp) {
    PtyResult r = on_terminal({"destroy", "-a", "ghost"}, "y\r");
    EXPECT_EQ(r.exit_code, 4) << r.screen;
    EXPECT_EQ(r.screen.rfind("Destroy app 'ghost'? ", 0), 0u);
    EXPECT_NE(r.screen.find("error: app 'ghost' not found in project proj\r\n"), std::string::npos)
        << r.screen;
    EXPECT_EQ(api.calls(), (Strings{"GET /v1/projects/proj/apps"}));
}

TEST_F(Destroy, StdinThatIsNotATerminal) {
    // Piped answers are read like typed ones; an empty or closed stdin never means yes.
    RunOptions piped;
    piped.stdin_text = "y\n";
    // stdin_text feeds the answer through a non-terminal stdin.
    auto r = tavro({"destroy", "-a", "web"}, piped);
    EXPECT_EQ(r.code, 0) << r.err;
    // Without a terminal the question still goes to stdout with no newline after it, so the
    // success line follows it on the same line.
    EXPECT_EQ(r.out, std::string(kQuestion) + "✓ Destroying web (teardown is level-triggered).\n");

    api.clear_requests();
    r = tavro({"destroy", "-a", "web"});  // /dev/null
    // End of input straight away counts as no: exit 2, with the question on stdout and the abort
    // on stderr.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, kQuestion);
    EXPECT_EQ(r.err, "error: aborted\n");

    RunOptions closed;
    closed.program = "/bin/sh";
    // /bin/sh starts the binary with descriptor 0 closed. Reading the answer then fails with the
    // system's error text and exit 1, instead of taking the abort path.
    r = tavro({"-c", std::string("exec 0<&- && exec '") + TAVRO_BIN + "' destroy -a web"}, closed);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: Bad file descriptor\n");

    RunOptions binary;
    // An answer holding the byte 0xff ends in exit 1 rather than an abort, and still sends no
    // request.
    binary.stdin_text = "y\xff\n";
    r = tavro({"destroy", "-a", "web"}, binary);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Destroy, JsonModeNeedsYes) {
    std::remove(credentials_path(home.path).c_str());  // refused before credentials matter
    // Without --yes, --json mode refuses with exit 2 and a "usage" error envelope instead of
    // asking.
    auto r = tavro({"destroy", "-a", "web", "--json"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, error_envelope("destroy", "usage",
                                    "refusing to destroy without --yes in --json mode"));
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Destroy, YesSkipsTheQuestion) {
    // --yes skips the question in both modes. The DELETE carries an empty body.
    auto j = tavro({"destroy", "-a", "web", "--json", "--yes"});
    EXPECT_EQ(j.code, 0) << j.err;
    EXPECT_EQ(j.out, envelope("destroy", R"({"app":"web","destroying":true})"));
    EXPECT_EQ(api.calls(),
              (Strings{"GET /v1/projects/proj/apps", "DELETE /v1/projects/proj/apps/a1"}));
    EXPECT_EQ(api.only("DELETE", kWeb).body, "");

    auto r = tavro({"destroy", "-a", "web", "--yes"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Destroying web (teardown is level-triggered).\n");

    // A 403 maps to exit 3 with the server's detail, and nothing goes to stdout.
    api.on("DELETE", kWeb, Reply::json(403, R"({"detail":"forbidden here"})"));
    r = tavro({"destroy", "-a", "web", "--yes"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: forbidden here\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(Destroy, AnySuccessfulReplyIsAcceptedUnread) {
    // The platform accepts the deletion; whatever its reply says is not read.
    for (Reply reply :
         {Reply::text(202, "accepted"), Reply::text(200, "deleted: yes\n"),
          Reply::json(200, std::string("{}\0tail", 7)), Reply::json(200, R"({"x":1})")}) {
        // Each pass replaces the DELETE reply. Every 2xx reply, text or JSON, even one holding a
        // NUL byte, gives the same envelope and an empty stderr.
        api.on("DELETE", kWeb, reply);
        auto r = tavro({"destroy", "-a", "web", "--yes", "--json"});
        EXPECT_EQ(r.code, 0) << reply.body << r.err;
        EXPECT_EQ(r.out, envelope("destroy", R"({"app":"web","destroying":true})")) << reply.body;
        EXPECT_EQ(r.err, "");
    }
    // A 404 whose body is not JSON has no detail, so the message is the HTTP status line; the exit
    // code is 4.
    api.on("DELETE", kWeb, Reply::text(404, "gone"));
    auto r = tavro({"destroy", "-a", "web", "--yes"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: HTTP 404 Not Found\n");
}

}  // namespace
