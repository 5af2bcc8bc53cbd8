// Which network a database endpoint goes into, asked in-process of the scripted platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/pg/pg.h"
#include "harness/harness.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

TEST(PgNetwork, ChoosesByTheRulesInListOrder) {
    clear_proxy_env();
    FakeApi api;
    const tavro::commands::PgSession s{tavro::session::Api{api.base(), "tok"}, "proj"};
    struct Case {
        const char* what;
        const char* networks;
        tavro::cli::OptText wanted;
        std::string id;    // expected result
        tavro::Exit code;  // Ok, or the failure
        std::string message;
    };
    const std::vector<Case> cases{
        {"an earlier id beats a later name", R"([{"metadata":{"id":"web"},"spec":{"name":"a"}},
                                               {"metadata":{"id":"n-2"},"spec":{"name":"web"}}])",
         "web", "web", tavro::Exit::Ok, ""},
        {"by name",
         R"([{"metadata":{"id":"n-1"},"spec":{"name":"a"}},{"metadata":{"id":"n-2"},"spec":{"name":"b"}}])",
         "b", "n-2", tavro::Exit::Ok, ""},
        {"a match without a text id", R"([{"metadata":{"id":3},"spec":{"name":"b"}}])", "b", "",
         tavro::Exit::Ok, ""},
        {"wanted but absent", R"([{"metadata":{"id":"n-1"},"spec":{"name":"a"}}])", "Web", "",
         tavro::Exit::NotFound, "network 'Web' not found in proj"},
        {"default before paas", R"([{"metadata":{"id":"n-1"},"spec":{"name":"x"}},
                                    {"metadata":{"id":"n-2"},"spec":{"name":"y","default":true}},
                                    {"metadata":{"id":"n-3"},"spec":{"name":"paas"}}])",
         std::nullopt, "n-2", tavro::Exit::Ok, ""},
        {"default must be the boolean true",
         R"([{"metadata":{"id":"n-1"},"spec":{"default":"true"}},
                                                 {"metadata":{"id":"n-2"},"spec":{"name":"paas"}},
                                                 {"metadata":{"id":"n-3"},"spec":{"name":"paas"}}])",
         std::nullopt, "n-2", tavro::Exit::Ok, ""},
        {"the only one", R"([{"metadata":{"id":"n-1"},"spec":{"default":false}}])", std::nullopt,
         "n-1", tavro::Exit::Ok, ""},
        {"none", "[]", std::nullopt, "", tavro::Exit::Usage,
         "no network in this project — create one first or pass --network"},
        {"not a list", R"({"metadata":{"id":"n-1"}})", std::nullopt, "", tavro::Exit::Usage,
         "no network in this project — create one first or pass --network"},
        {"several, none chosen", R"([{"metadata":{"id":"n-1"}},{"metadata":{"id":"n-2"}}])",
         std::nullopt, "", tavro::Exit::Usage, "multiple networks — pass --network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        api.on("GET", "/v1/projects/proj/networks", Reply::json(200, c.networks));
        auto got = tavro::commands::resolve_pg_network(s, c.wanted);
        if (c.code == tavro::Exit::Ok) {
            ASSERT_TRUE(got.ok()) << got.error().message;
            EXPECT_EQ(*got, c.id);
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), tavro::CliError::make(c.code, c.message));
        }
    }
}

}  // namespace
