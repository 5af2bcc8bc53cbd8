// The pure pieces of `tavro pg`: the instance spec built from the options, the password
// mask of the human line, and the database lookup.
#include <gtest/gtest.h>

#include "commands/pg/pg.h"

namespace tavro::commands {
namespace {

pg_cmd::Create create(OptText topology, OptText persistence, OptText fsync, bool auto_failover,
                      OptU64 after) {
    pg_cmd::Create c;
    c.name = "db";
    c.plan = "dev";
    c.topology = std::move(topology);
    c.persistence = std::move(persistence);
    c.fsync = std::move(fsync);
    c.auto_failover = auto_failover;
    c.failover_after = after;
    return c;
}

TEST(PgInstanceSpec, ParametersFollowTheOptions) {
    const std::nullopt_t none = std::nullopt;
    struct Case {
        pg_cmd::Create c;
        const char* params;  // nullptr: no "params" member
    };
    const std::vector<Case> cases{
        {create(none, none, none, false, none), nullptr},
        {create(none, none, none, true, 30), nullptr},
        {create("single", none, none, false, none), R"({"topology":"single"})"},
        {create(none, none, "always", false, none), R"({"persistence":{"fsync":"always"}})"},
        {create("replica", "aof", "everysec", true, 30),
         R"({"autoFailover":true,"autoFailoverGraceSeconds":30,"persistence":{"fsync":"everysec","mode":"aof"},"topology":"replica"})"},
        {create("single", none, none, true, 30), R"({"topology":"single"})"},
        {create("replica", none, none, false, 30), R"({"topology":"replica"})"},
        {create("replica", none, none, true, none),
         R"({"autoFailover":true,"topology":"replica"})"},
        {create("replica", "snapshot", none, true, 0),
         R"({"autoFailover":true,"autoFailoverGraceSeconds":0,"persistence":{"mode":"snapshot"},"topology":"replica"})"},
        {create("", "", "", false, none),
         R"({"persistence":{"fsync":"","mode":""},"topology":""})"},
    };
    for (const Case& k : cases) {
        Json spec = pg_instance_spec(k.c, "off-1");
        SCOPED_TRACE(dump_compact(spec));
        EXPECT_EQ(spec["name"], "db");
        EXPECT_EQ(spec["offering"], "off-1");
        EXPECT_EQ(spec["plan"], "dev");
        if (k.params) {
            EXPECT_EQ(dump_compact(spec["params"]), k.params);
        } else {
            EXPECT_FALSE(spec.contains("params"));
        }
    }
    // The largest grace period stays exact.
    Json big = pg_instance_spec(create("replica", none, none, true, UINT64_MAX), "");
    EXPECT_EQ(dump_compact(big["params"]["autoFailoverGraceSeconds"]), "18446744073709551615");
}

TEST(PgMaskUri, HidesPasswordsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"postgres://app:s3cret@10.0.0.5:5432/app", "postgres://app:****@10.0.0.5:5432/app"},
        {"postgresql://app:p%40ss@host/db?sslmode=require",
         "postgresql://app:****@host/db?sslmode=require"},
        {"redis://:hunter2@10.0.0.6:6379/0", "redis://:****@10.0.0.6:6379/0"},
        {"rediss://default:a:b@c@host", "rediss://default:****@host"},
        {"postgres://app@host/db", "postgres://app@host/db"},
        {"postgres://app:@host/db", "postgres://app:@host/db"},
        {"postgres://host/db?user=app&password=s3cret&sslmode=require",
         "postgres://host/db?user=app&password=****&sslmode=require"},
        {"postgres://host/db?Password=s3cret", "postgres://host/db?Password=****"},
        {"host=h user=u password=s3cret dbname=d", "host=h user=u password=**** dbname=d"},
        {"host=h password='a b' dbname=d", "host=h password=**** dbname=d"},
        {"postgres://host/db?oldpassword=x", "postgres://host/db?oldpassword=x"},
        {"postgres://host/db#frag@x:y", "postgres://host/db#frag@x:y"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(mask_uri_password(in), want) << in;
}

TEST(PgFindInstance, FirstExactTextMatch) {
    Json list = Json::parse(
        R"([{"spec":{"name":"Shop"}},{"spec":{"name":7}},{"metadata":{"id":"a"},"spec":{"name":"shop"}},
                                {"metadata":{"id":"b"},"spec":{"name":"shop"}}])");
    const Json* found = pg_find_instance(list, "shop");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(pg_instance_id(*found), "a");
    EXPECT_EQ(pg_find_instance(list, "shop "), nullptr);
    EXPECT_EQ(pg_find_instance(Json::parse(R"({"spec":{"name":"shop"}})"), "shop"), nullptr);
    EXPECT_EQ(pg_find_instance(Json(nullptr), "shop"), nullptr);
    EXPECT_EQ(pg_instance_id(Json::parse(R"({"metadata":{"id":1}})")), "");
}

}  // namespace
}  // namespace tavro::commands
