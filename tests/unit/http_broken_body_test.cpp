// Replies whose body breaks off after the status line: a broken success is never taken
// for an answer, and every other status keeps its own meaning.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/account/account.h"
#include "harness/raw_server.h"
#include "harness/virtual_clock.h"
#include "oci/registry_push.h"
#include "session/api.h"
#include "session/credentials.h"
#include "upgrade/fetch.h"

namespace tavro {
namespace {

using commands::login_pairing;
using session::Api;
using session::Credentials;
using test::RawServer;

// One connection per scripted reply, in order; no more are accepted.
const test::RawServerOptions kOnce{.hold = false, .repeat_last = false};

// A reply that announces 500 bytes and sends `partial`.
std::string broken(const std::string& status_line, const std::string& partial) {
    // The third argument is the count of bytes that never arrive. For example, a 21-byte partial
    // leaves 479 bytes missing.
    return RawServer::reply(status_line, partial, 500 - partial.size());
}

TEST(BrokenBody, ApiClientMapsTheStatusAndNeverTakesABrokenSuccess) {
    // The server takes one connection per reply, in order, so the three calls below use the three
    // replies.
    RawServer server({broken("200 OK", "{\"metadata\":"),
                      broken("404 Not Found", "{\"detail\":\"no such"), broken("409 Conflict", "")},
                     kOnce);
    Api api{server.base(), "tok"};
    auto ok = api.get("/v1/x");
    // A 200 whose body broke off is a network failure, never a parsed answer.
    ASSERT_FALSE(ok.ok());
    EXPECT_EQ(ok.error().code, Exit::Network);
    EXPECT_EQ(ok.error().message.rfind("request failed: ", 0), 0u) << ok.error().message;
    // Error statuses map by their status line alone, even though their bodies broke off.
    EXPECT_EQ(api.get("/v1/x").error(), CliError::not_found("HTTP 404 Not Found"));
    EXPECT_EQ(api.get("/v1/x").error(), CliError::make(Exit::Conflict, "HTTP 409 Conflict"));
}

TEST(BrokenBody, AnUnreadSuccessNeedsNoWholeBody) {
    RawServer server(
        {broken("202 Accepted", "{\"status\":"), broken("404 Not Found", "{\"detail\":\"no such")},
        kOnce);
    Api api{server.base(), "tok"};
    // send_unread does not read the body, so a broken 202 still counts as success.
    auto done = api.send_unread("DELETE", "/v1/x");
    EXPECT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(api.send_unread("DELETE", "/v1/x").error(),
              CliError::not_found("HTTP 404 Not Found"));
}

TEST(BrokenBody, RefreshReportsABadResponse) {
    RawServer server({broken("200 OK", "{\"token\":\"half-a-tok"), broken("401 Unauthorized", "{")},
                     kOnce);
    Credentials c{server.base(), "acct", "old", "refresh-1"};
    auto r = c.refresh();
    ASSERT_FALSE(r.ok());
    // The error names the bad response without quoting the partial token, and the stored session
    // token is left unchanged.
    EXPECT_EQ(r.error().rfind("bad refresh response: ", 0), 0u) << r.error();
    EXPECT_EQ(r.error().find("half-a-tok"), std::string::npos) << r.error();
    EXPECT_EQ(c.session_token, "old");
    // A 401 is reported as a rejection whatever state its body is in.
    EXPECT_EQ(c.refresh().error(), "refresh rejected (401 Unauthorized) — run `tavro login`");
}

TEST(BrokenBody, PairingEndsOnABrokenReply) {
    const std::string pair_body =
        R"({"pairingId":"p1","secret":"s1","verificationUrl":"https://v","interval":1,"expiresIn":60})";
    const std::string pair_ok =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(pair_body.size()) + "\r\n\r\n" +
        pair_body;
    // Time moves only by the sleeps: the first poll is made one virtual second in.
    test::VirtualClock clock;
    // The JSON events of the pairing are thrown away here; only the results are checked.
    std::FILE* null = std::fopen("/dev/null", "w");
    Output out("login", true, null, null);
    {
        RawServer server({broken("200 OK", "{\"pairingId\":")}, kOnce);
        auto r = login_pairing(out, server.base(), std::nullopt);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, Exit::Failure);
        // A broken reply when pairing starts fails before any poll.
        EXPECT_EQ(r.error().message.rfind("bad pairing response: ", 0), 0u) << r.error().message;
    }
    {
        RawServer server({pair_ok, broken("200 OK", "{\"status\":\"ready\",\"token\":\"sec")},
                         kOnce);
        auto r = login_pairing(out, server.base(), std::nullopt);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, Exit::Failure);
        EXPECT_EQ(r.error().message.rfind("bad claim response: ", 0), 0u) << r.error().message;
        // With an interval of 1, the claim poll comes after exactly one sleep, and its broken
        // reply ends the pairing.
        EXPECT_EQ(clock.sleeps.size(), 1u);
    }
    std::fclose(null);
}

TEST(BrokenBody, RegistryTokenReplyKeepsItsStatus) {
    {
        RawServer server({broken("403 Forbidden", "{\"detail\":\"no wr")}, kOnce);
        auto r = oci::RegistryPush::connect(server.base() + "/v1/registry/token", "tok",
                                            "registry.test", "shop", "web");
        ASSERT_FALSE(r.ok());
        // The 403 keeps its meaning, and nothing from the broken detail is appended after the
        // question.
        EXPECT_EQ(r.error(),
                  "registry token denied (403 Forbidden) — do you have registry.write on shop? ");
    }
    {
        RawServer server({broken("200 OK", "{\"token\":\"secret-part")}, kOnce);
        auto r = oci::RegistryPush::connect(server.base() + "/v1/registry/token", "tok",
                                            "registry.test", "shop", "web");
        ASSERT_FALSE(r.ok());
        // What broke off is named (libcurl's words), and nothing of what came is quoted.
        EXPECT_EQ(r.error(), "bad token response: transfer closed with " +
                                 std::to_string(500 - 21) + " bytes remaining to read");
    }
}

TEST(BrokenBody, UpgradeNamesTheBodyThatBrokeOff) {
    // A checksum line is 64 hex characters, two spaces and the file name. It is served whole, so
    // that the binary download is the reply that breaks.
    const std::string sums_body = std::string(64, 'a') + "  tavro\n";
    const std::string sums_ok =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sums_body.size()) + "\r\n\r\n" +
        sums_body;
    {
        RawServer server({broken("200 OK", "0.3")}, kOnce);
        auto r = upgrade::latest_version(server.base());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind("bad response from " + server.base() + "/version: ", 0), 0u)
            << r.error();
    }
    {
        RawServer server({broken("200 OK", "abc")}, kOnce);
        auto r = upgrade::download_verified(server.base(), "0.3.0", "tavro-x");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind("bad checksum response: ", 0), 0u) << r.error();
    }
    {
        RawServer server({sums_ok, broken("200 OK", "#!/bin/sh")}, kOnce);
        auto r = upgrade::download_verified(server.base(), "0.3.0", "tavro-x");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind("download failed: ", 0), 0u) << r.error();
    }
}

// An announced length only sizes the body in advance: a reply that lies about it is a
// broken body like any other, whether its length is believable or absurd.
TEST(BrokenBody, AnAnnouncedLengthIsOnlyAHint) {
    // With keep_broken_body set, both a plausible length and an absurd one return the 200 response
    // with body_error set, not a transfer error.
    for (const char* length : {"100000000", "999999999999"}) {
        RawServer server(
            {std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\n{\"partial\":"},
            kOnce);
        http::Request r;
        r.url = server.base() + "/v1/x";
        r.keep_broken_body = true;
        auto res = http::send(r);
        ASSERT_TRUE(res.ok()) << length << ": " << res.error();
        EXPECT_EQ(res->status, 200) << length;
        EXPECT_FALSE(res->body_error.empty()) << length;
    }
}

}  // namespace
}  // namespace tavro
