/*
 * Tests deploy_spec, which turns an AppToml manifest and an optional image override into the JSON
 * spec of a deploy. It also tests parse_duration_secs, which reads the health check durations.
 * Specs are compared as compact dumps, where keys come out sorted. The cases pin down which fields
 * each kind keeps, how a size sets cpuMillis and memoryMb, how the image is chosen, and the usage
 * errors when there is none.
 */
#include <gtest/gtest.h>

#include <limits>

#include "deploy/spec.h"

namespace tavro::deploy {
namespace {

using manifest::AppToml;

// Passing nullptr leaves deploy.image unset, for the cases where the manifest has no image.
AppToml base(const char* image = "shop:1") {
    AppToml t;
    t.app = "shop";
    if (image) t.deploy.image = image;
    return t;
}

// On failure it records the error message and returns a null Json, so one bad case does not stop
// the rest of the test.
Json spec_of(const AppToml& t, const std::optional<std::string>& image = std::nullopt) {
    auto r = deploy_spec(t, image);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? r.value() : Json();
}

// With nothing set, kind defaults to web, replicas to 1, cpuMillis and memoryMb to 0, and env to
// an empty object.
TEST(DeploySpec, MinimalImageApp) {
    EXPECT_EQ(
        dump_compact(spec_of(base())),
        R"({"spec":{"cpuMillis":0,"env":{},"image":"shop:1","kind":"web","memoryMb":0,"name":"shop","replicas":1}})");
}

// The checks are path, interval and timeout. The timeout " 2m " is trimmed to 120 s, while the
// interval "1.5m" does not parse, so healthIntervalS is left out rather than failing the spec.
// medium-2 gives 2000 millicpu and 2048 MB. The cron fields and the empty network name are kept
// even for a web app.
TEST(DeploySpec, WebAppWithEverySetting) {
    AppToml t = base();
    t.http.port = 8080;
    t.http.checks = {"/healthz", "1.5m", " 2m "};
    t.env = {{"B", "2"}, {"A", ""}};
    t.scale = {3, "medium-2"};
    t.network = {"", std::vector<std::string>{"sg"}};
    t.cron = {"@daily", std::vector<std::string>{"run"}};
    t.static_site.spa = true;  // ignored for kinds other than static
    EXPECT_EQ(
        dump_compact(spec_of(t)),
        R"({"spec":{"cpuMillis":2000,"cronCommand":["run"],"cronSchedule":"@daily","env":{"A":"","B":"2"},)"
        R"("healthPath":"/healthz","healthTimeoutS":120,"httpPort":8080,"image":"shop:1","kind":"web",)"
        R"("memoryMb":2048,"name":"shop","network":"","replicas":3,"securityGroups":["sg"],"size":"medium-2"}})");
}

TEST(DeploySpec, WorkerAndCronKinds) {
    AppToml w = base("w:2");
    w.kind = "worker";
    // An unknown size is passed through as given but sets no resources: cpuMillis and memoryMb
    // stay 0.
    w.scale.size = "huge-9";
    EXPECT_EQ(
        dump_compact(spec_of(w)),
        R"({"spec":{"cpuMillis":0,"env":{},"image":"w:2","kind":"worker","memoryMb":0,"name":"shop","replicas":1,"size":"huge-9"}})");

    AppToml c = base("job:1");
    c.kind = "cron";
    c.cron = {"*/5 * * * *", std::vector<std::string>{"job", "--all"}};
    // Zero and negative durations are kept as they are. No health path is set, so none appears.
    c.http.checks.interval = "0s";
    c.http.checks.timeout = "-5s";
    EXPECT_EQ(
        dump_compact(spec_of(c)),
        R"({"spec":{"cpuMillis":0,"cronCommand":["job","--all"],"cronSchedule":"*/5 * * * *","env":{},)"
        R"("healthIntervalS":0,"healthTimeoutS":-5,"image":"job:1","kind":"cron","memoryMb":0,"name":"shop","replicas":1}})");
}

// Kind static drops httpPort, the health fields, network and securityGroups. Its image comes only
// from the override, which is the pushed artifact reference. nano-1 gives 100 millicpu and 128 MB.
// Unset immutable and notFound show as null, and spa as false.
TEST(DeploySpec, StaticDropsHttpAndNetwork) {
    AppToml t = base(nullptr);
    t.kind = "static";
    t.http.port = 80;
    t.http.checks = {"/", "5s", "5s"};
    t.network = {"n", std::vector<std::string>{"g"}};
    t.scale.size = "nano-1";
    EXPECT_EQ(
        dump_compact(spec_of(t, "reg/p/shop@sha256:ab")),
        R"({"spec":{"cpuMillis":100,"env":{},"image":"reg/p/shop@sha256:ab","kind":"static","memoryMb":128,)"
        R"("name":"shop","replicas":1,"size":"nano-1","staticConfig":{"immutable":null,"notFound":null,"spa":false}}})");
    // The dir "out" is used for packing and does not appear in staticConfig.
    t.static_site = {"out", true, "404.html", std::vector<std::string>{"a/", "b/"}};
    EXPECT_EQ(dump_compact(spec_of(t, "x")["spec"]["staticConfig"]),
              R"({"immutable":["a/","b/"],"notFound":"404.html","spa":true})");
}

// A blank override or manifest image counts as no image, and the error is a usage error either
// way.
TEST(DeploySpec, ImageChoice) {
    // The override wins, untrimmed.
    EXPECT_EQ(spec_of(base(), " other:2 ")["spec"]["image"], " other:2 ");
    struct Case {
        const char* kind;
        const char* manifest_image;
        std::optional<std::string> override_image;
        const char* message;
    };
    const char* no_image = "no image — set [deploy].image in app.toml or pass --image";
    const char* internal =
        "internal: a static deploy reached the spec builder without a pushed artifact";
    const Case cases[] = {
        {"web", "shop:1", "   ", no_image},  // a blank override does not fall back
        {"web", nullptr, std::nullopt, no_image},    {"web", " \t", std::nullopt, no_image},
        {"Static", nullptr, std::nullopt, no_image},  // kind is compared exactly
        {"static", nullptr, std::nullopt, internal}, {"static", "", std::nullopt, internal},
    };
    for (const auto& c : cases) {
        AppToml t = base(c.manifest_image);
        t.kind = c.kind;
        auto r = deploy_spec(t, c.override_image);
        ASSERT_FALSE(r.ok()) << c.kind;
        EXPECT_EQ(r.error(), CliError::usage(c.message));
    }
    AppToml cap = base();
    cap.kind = "Static";
    // The capitalised kind is not static, so no staticConfig is built.
    EXPECT_FALSE(spec_of(cap)["spec"].contains("staticConfig"));
}

// A duration is an optional sign, decimal digits and an optional lower-case s, m or h, trimmed of
// whitespace including Unicode spaces. A result that overflows after the unit is applied
// saturates: for example, 3000000000000000 h times 3600 is 1.08e19, past the int64 maximum, so it
// gives kMax. A bare number that already exceeds int64 is rejected: 9223372036854775808 gives
// nullopt.
TEST(Durations, Table) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::optional<std::int64_t> secs;
    };
    const Case cases[] = {
        {"30", 30},
        {"+90", 90},
        {"-5", -5},
        {"007", 7},
        {" 2m ", 120},
        {"\u00a02m\u3000", 120},
        {"1h", 3600},
        {"30s", 30},
        {"0s", 0},
        {"-5m", -300},
        {"+1h", 3600},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775807s", kMax},
        {"9223372036854775807m", kMax},  // saturates
        {"-9223372036854775808h", kMin},
        {"3000000000000000h", kMax},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"m", std::nullopt},
        {"5d", std::nullopt},
        {"5M", std::nullopt},
        {"5S", std::nullopt},
        {"5 m", std::nullopt},
        {"1h30m", std::nullopt},
        {"1.5m", std::nullopt},
        {"+-5", std::nullopt},
        {"5é", std::nullopt},
        {"5µ", std::nullopt},
        {"12345678901234567890", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775808s", std::nullopt},
        {"abc", std::nullopt},
        {"0x10", std::nullopt},
    };
    // Each text is quoted in the failure message so leading and trailing spaces are visible.
    for (const auto& c : cases)
        EXPECT_EQ(parse_duration_secs(c.text), c.secs) << "'" << c.text << "'";
}

}  // namespace
}  // namespace tavro::deploy
