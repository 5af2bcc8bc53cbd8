/*
 * Drives the client's send() against servers run inside the test: HttpServer wraps an httplib
 * server whose handlers record what arrived, and RawServer replays fixed bytes, so truncated,
 * oversized or malformed replies can be produced on demand. Each test builds a Request, calls
 * send, and checks either the returned response (status, body, headers, body_error) or the error
 * string. Error texts are compared word for word, so any change to the client's wording breaks
 * these tests. The last test covers status_text and reason_phrase, which map status codes to their
 * phrases.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "harness/http_server.h"
#include "harness/raw_server.h"
#include "http/client.h"
#include "platform/input_limits.h"

namespace tavro::http {
namespace {

using test::HttpServer;

TEST(HttpClient, SendsBodyAndHeadersWithoutUserAgentOrExpect) {
    // seen_ua and seen_expect start as "unset" so that, if the handler never ran, the empty-string
    // checks below fail; the handler writes "" when the header is absent.
    std::string seen_ua = "unset", seen_expect = "unset", seen_type, seen_body, seen_auth;
    HttpServer s([&](httplib::Server& srv) {
        srv.Post("/v1/x", [&](const httplib::Request& req, httplib::Response& res) {
            seen_ua = req.has_header("User-Agent") ? req.get_header_value("User-Agent") : "";
            seen_expect = req.has_header("Expect") ? req.get_header_value("Expect") : "";
            seen_type = req.get_header_value("Content-Type");
            seen_auth = req.get_header_value("Authorization");
            seen_body = req.body;
            res.status = 201;
            res.set_header("X-Thing", "42");
            res.set_content("{\"ok\":true}", "application/json");
        });
    });
    Request r;
    r.method = "POST";
    r.url = s.url("/v1/x");
    r.headers = {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}};
    // A 100000-byte body makes the Expect check cover a sizeable upload, and the size check at the
    // end proves every byte arrived.
    r.body = std::string(100000, 'x');
    auto res = send(r);
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 201);
    EXPECT_EQ(res->body, "{\"ok\":true}");
    // The server sets "X-Thing" but the lookup uses "x-thing", so header() has to match names
    // without regard to case.
    EXPECT_EQ(res->header("x-thing").value_or(""), "42");
    EXPECT_EQ(seen_ua, "");
    EXPECT_EQ(seen_expect, "");
    EXPECT_EQ(seen_type, "application/json");
    EXPECT_EQ(seen_auth, "Bearer t");
    EXPECT_EQ(seen_body.size(), 100000u);
}

// An upload the caller keeps: the bytes are sent as they are (NULs included), with no
// content type the caller did not set.
TEST(HttpClient, SendsABorrowedBody) {
    std::string seen_body, seen_type = "unset";
    HttpServer s([&](httplib::Server& srv) {
        srv.Put("/blob", [&](const httplib::Request& req, httplib::Response& res) {
            seen_body = req.body;
            seen_type = req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "";
            res.status = 201;
        });
    });
    std::string layer(300000, '\0');
    // i * 7 cast to char wraps modulo 256, so the buffer holds every byte value, with a NUL at
    // each multiple of 256; a body cut at the first NUL would fail the comparison.
    for (std::size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<char>(i * 7);
    Request r;
    r.method = "PUT";
    r.url = s.url("/blob");
    // The request borrows layer through body_view, so layer has to stay alive until send returns.
    r.body_view = layer;
    auto res = send(r);
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 201);
    EXPECT_EQ(seen_body, layer);
    // r sets no headers at all, so any Content-Type the server sees would have come from the
    // client.
    EXPECT_EQ(seen_type, "");
}

TEST(HttpClient, RedirectKeepsAuthorizationOnlyOnTheSameHost) {
    std::string auth_seen = "unset";
    HttpServer target([&](httplib::Server& srv) {
        srv.Get("/final", [&](const httplib::Request& req, httplib::Response& res) {
            // get_header_value returns "" for an absent header, and auth_seen starts as "unset",
            // so the final check proves both that the handler ran and that it got no
            // Authorization.
            auth_seen = req.get_header_value("Authorization");
            res.set_content("done", "text/plain");
        });
    });
    HttpServer origin([&](httplib::Server& srv) {
        // "localhost" is another host name than "127.0.0.1" for the client.
        srv.Get("/away", [&](const httplib::Request&, httplib::Response& res) {
            // Points at the target's port but names it "localhost", so the redirect the client
            // follows goes to another host name.
            res.set_redirect("http://localhost:" + std::to_string(target.port()) + "/final");
        });
    });

    Request r;
    r.url = origin.url("/away");
    r.headers = {{"Authorization", "Bearer secret"}};
    auto res = send(r);
    ASSERT_TRUE(res.ok()) << res.error();
    // A 200 with body "done" shows that send followed the 302 on its own.
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "done");
    EXPECT_EQ(auth_seen, "");
}

// A raw server that announces a body it never finishes.
TEST(HttpClient, BodyBrokenAfterSuccessStatusIsAnError) {
    // The reply promises 100 body bytes but delivers 11, and hold = false closes the connection
    // after them, so the body ends early after a 200 status.
    test::RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":"},
                           {.hold = false, .repeat_last = false});
    Request r;
    r.url = server.base() + "/";
    auto res = send(r);
    // A success status does not make the result ok once the body is short.
    EXPECT_FALSE(res.ok());
}

TEST(HttpClient, SlowResponseTimesOut) {
    HttpServer s([&](httplib::Server& srv) {
        srv.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // The handler sleeps past the 1-second limit below before writing any byte of the
            // reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
    });
    Request r;
    r.url = s.url("/slow");
    r.timeout_secs = 1;
    auto res = send(r);
    ASSERT_FALSE(res.ok());
    EXPECT_EQ(res.error(), "operation timed out");
}

// Headers after 1.5 s, the rest of the body 1.5 s later: within a 2-second limit per
// phase, beyond it for the request as a whole.
TEST(HttpClient, TimeLimitPerPhaseOrForTheWholeRequest) {
    HttpServer s([&](httplib::Server& srv) {
        srv.Get("/slow-body", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            // Headers go out after 1.5 s; the provider then writes the first half, waits another
            // 1.5 s and finishes, so the transfer takes about 3 s in all.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                sink.write("first ", 6);
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                sink.write("second", 6);
                sink.done();
                return true;
            });
        });
    });
    // With single_deadline false, the headers and the body each get 2 s and the request succeeds;
    // with true, one 2 s limit has to cover about 3 s and runs out.
    for (bool single : {false, true}) {
        Request r;
        r.url = s.url("/slow-body");
        r.timeout_secs = 2;
        r.single_deadline = single;
        auto res = send(r);
        if (single) {
            ASSERT_FALSE(res.ok());
            EXPECT_EQ(res.error(), "operation timed out");
        } else {
            ASSERT_TRUE(res.ok()) << res.error();
            EXPECT_EQ(res->body, "first second");
        }
    }
}

TEST(HttpClient, ABodyBeyondItsBoundIsNotKept) {
    HttpServer s([&](httplib::Server& srv) {
        srv.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // A 500 with a large body shows that an error status still has its body read and held
            // to the bound.
            res.status = 500;
            res.set_content(std::string(200000, 'x'), "text/plain");
        });
    });
    for (bool keep : {false, true}) {
        Request r;
        r.url = s.url("/big");
        r.keep_broken_body = keep;
        // A bound equal to the body size is accepted, so the bound is inclusive.
        r.max_body_bytes = 200000;
        auto whole = send(r);
        ASSERT_TRUE(whole.ok()) << whole.error();
        EXPECT_EQ(whole->body.size(), 200000u);

        // One byte under the body size; the message names this bound, 199999.
        r.max_body_bytes = 199999;
        auto cut = send(r);
        const std::string why = "response body too large (more than 199999 bytes)";
        // With keep_broken_body the response still comes back, with its status, an empty body and
        // the reason in body_error; without it, the whole send fails with that reason.
        if (keep) {
            ASSERT_TRUE(cut.ok()) << cut.error();
            EXPECT_EQ(cut->status, 500);
            EXPECT_EQ(cut->body_error, why);
            EXPECT_EQ(cut->body, "");
        } else {
            ASSERT_FALSE(cut.ok());
            EXPECT_EQ(cut.error(), why);
        }
    }
}

// A request that names no bound gets the one of a small reply.
TEST(HttpClient, ABodyIsBoundedUnlessTheRequestNamesALargerBound) {
    // The request names no max_body_bytes, so this default applies; the error text further down
    // assumes it equals 1048576.
    const std::size_t small = platform::kSmallReplyMaxBytes;
    HttpServer s([&](httplib::Server& srv) {
        srv.Get("/at", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(small, 'x'), "text/plain");
        });
        srv.Get("/over", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(small + 1, 'x'), "text/plain");
        });
    });
    Request r;
    r.url = s.url("/at");
    auto at = send(r);
    ASSERT_TRUE(at.ok()) << at.error();
    EXPECT_EQ(at->body.size(), small);
    r.url = s.url("/over");
    auto over = send(r);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "response body too large (more than 1048576 bytes)");
    // Naming the larger bound lets the same reply that just failed through.
    r.max_body_bytes = platform::kLargeReplyMaxBytes;
    auto named = send(r);
    ASSERT_TRUE(named.ok()) << named.error();
    EXPECT_EQ(named->body.size(), small + 1);
}

// A body announced beyond the bound is refused at the end of the headers, without waiting
// for any of it (the server here never sends it); a HEAD reply announces a length without
// a body and is not refused.
TEST(HttpClient, ABodyAnnouncedBeyondTheBoundIsRefusedAtOnce) {
    // Announces one byte past the 1048576 default and then sends nothing; hold = true keeps the
    // connection open and silent, so the request can end quickly only if it is refused at the
    // headers.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\n";
    for (bool keep : {false, true}) {
        test::RawServer server({head}, {.hold = true, .repeat_last = true});
        Request r;
        r.url = server.base() + "/";
        r.keep_broken_body = keep;
        const auto start = std::chrono::steady_clock::now();
        auto res = send(r);
        // The timing check shows the refusal comes without waiting on the held connection.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const std::string why = "response body too large (more than 1048576 bytes)";
        if (keep) {
            ASSERT_TRUE(res.ok()) << res.error();
            EXPECT_EQ(res->body_error, why);
        } else {
            ASSERT_FALSE(res.ok());
            EXPECT_EQ(res.error(), why);
        }
    }
    // hold = false here: a HEAD reply carries no body, so the announced length must neither be
    // waited for nor counted against the bound.
    test::RawServer server({head}, {.hold = false, .repeat_last = true});
    Request r;
    r.method = "HEAD";
    r.url = server.base() + "/";
    auto res = send(r);
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 200);
}

// A body of unannounced length grows by doubling, but never past the bound: at the bound
// its buffer holds no more than the bound.
TEST(HttpClient, ABodyNeverGrowsPastItsBound) {
    const std::size_t bound = 1000000;
    // Builds 1000 chunks of 1000 bytes, exactly the bound; 3e8 is the chunk-size field, 1000 in
    // hexadecimal, and the length is never announced.
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t sent = 0; sent < bound; sent += 1000)
        chunked += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
    test::RawServer server({chunked + "0\r\n\r\n"}, {.hold = false, .repeat_last = true});
    Request r;
    r.url = server.base() + "/";
    r.max_body_bytes = bound;
    auto res = send(r);
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->body.size(), bound);
    // A capacity no larger than the bound shows the buffer's doubling stopped at the bound rather
    // than overshooting it.
    EXPECT_LE(res->body.capacity(), bound);
}

// A header line longer than libcurl keeps is named for what it is, whether or not the
// caller keeps broken bodies: no "out of memory" that reads like the program's own.
TEST(HttpClient, AnOverlongHeaderLineIsNamed) {
    // The first reply puts the 200 KiB filler in a header value and the second in the reason
    // phrase of the status line.
    const std::string filler(200 * 1024, 'a');
    for (const std::string& reply : {
             "HTTP/1.1 200 OK\r\nX-Big: " + filler + "\r\nContent-Length: 2\r\n\r\n{}",
             "HTTP/1.1 200 " + filler + "\r\nContent-Length: 2\r\n\r\n{}",
         }) {
        for (bool keep : {false, true}) {
            test::RawServer server({reply}, {.hold = false, .repeat_last = true});
            Request r;
            r.url = server.base() + "/";
            r.keep_broken_body = keep;
            auto res = send(r);
            // Both settings of keep fail outright: the headers never completed, so there is no
            // response to carry a body_error.
            ASSERT_FALSE(res.ok());
            EXPECT_EQ(res.error(), "response header too large");
        }
    }
}

// The header lines of a reply are bounded together, the trailers after a chunked body
// included: a server that never ends them, or sends one trailer line too long to keep,
// ends the transfer with the header line's error. A request that keeps broken bodies gets
// the response with that error.
TEST(HttpClient, HeaderAndTrailerLinesHaveOneBound) {
    std::string endless_headers = "HTTP/1.1 200 OK\r\n";
    std::string endless_trailers =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n";
    // 100000 lines of over 50 bytes each, more than 5 MB; neither string ends with a blank line,
    // so the header section in one and the trailer section after the zero-size chunk in the other
    // never end.
    for (int i = 0; i < 100000; ++i) {
        const std::string line =
            "X-Line-" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
        endless_headers += line;
        endless_trailers += line;
    }
    const std::string long_trailer =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Big: " +
        std::string(200 * 1024, 't') + "\r\n\r\n";
    struct Case {
        const char* what;
        std::string reply;
        // Whether the header section was complete before the bound was hit, which decides whether
        // a request that keeps broken bodies can still get a response back.
        bool headers_done;
    };
    const Case cases[] = {
        {"endless header lines", endless_headers, false},
        {"endless trailer lines", endless_trailers, true},
        {"an overlong trailer line", long_trailer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool keep : {false, true}) {
            test::RawServer server({c.reply}, {.hold = false, .repeat_last = true});
            Request r;
            r.url = server.base() + "/";
            r.keep_broken_body = keep;
            auto res = send(r);
            // Only when the headers had ended and keep is set does the caller get the 200
            // response, with the header error moved into body_error.
            if (keep && c.headers_done) {
                ASSERT_TRUE(res.ok()) << res.error();
                EXPECT_EQ(res->status, 200);
                EXPECT_EQ(res->body_error, "response header too large");
            } else {
                ASSERT_FALSE(res.ok());
                EXPECT_EQ(res.error(), "response header too large");
            }
        }
    }
    // Trailers within the bound are read and not kept as headers.
    test::RawServer server({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n"
                            "X-Trailer: 1\r\n\r\n"},
                           {.hold = false, .repeat_last = true});
    Request r;
    r.url = server.base() + "/";
    auto res = send(r);
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->body, "{}");
    EXPECT_FALSE(res->header("X-Trailer").has_value());
}

TEST(HttpClient, UnreachableAndInvalidUrlsFail) {
    // A path with no scheme, an empty string, a loopback port the test expects to refuse
    // connections, and a scheme other than http.
    for (const char* url : {"/v1/orgs", "", "http://127.0.0.1:1/v1/orgs", "ftp://127.0.0.1/x"}) {
        Request r;
        r.url = url;
        auto res = send(r);
        EXPECT_FALSE(res.ok()) << url;
        if (!res.ok()) {
            // Checked only on failure, so each URL is reported on its own and every failure has to
            // carry a message.
            EXPECT_FALSE(res.error().empty()) << url;
        }
    }
}

TEST(HttpClient, ReasonPhrases) {
    // status_text joins the code and its phrase with one space.
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(425), "425 Too Early");
    EXPECT_EQ(status_text(500), "500 Internal Server Error");
    EXPECT_EQ(status_text(203), "203 Non-Authoritative Information");
    // Codes outside the table and gaps inside it, such as 306 or 419, all get the same
    // placeholder.
    for (long unassigned : {0L, 99L, 306L, 419L, 420L, 427L, 430L, 450L, 509L, 599L, 600L}) {
        EXPECT_EQ(reason_phrase(unassigned), std::string("<unknown status code>")) << unassigned;
    }
}

}  // namespace
}  // namespace tavro::http
