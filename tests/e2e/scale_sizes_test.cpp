// scale and sizes.
#include <gtest/gtest.h>

#include "app_fixture.h"

namespace {

using namespace tavro::test;  // NOLINT

using Scale = AppTest;

// With no credentials and the API pointed at a loopback port where nothing is expected to listen,
// the sizes table and its JSON must come from the program itself.
TEST_F(Scale, SizesTableAndDataOffline) {
    std::remove(credentials_path(home.path).c_str());
    RunOptions offline;
    offline.env["TAVRO_API"] = "http://127.0.0.1:1";
    auto r = tavro({"sizes"}, offline);
    EXPECT_EQ(r.code, 0) << r.err;
    // Columns are right-aligned, with CPU in millicores and memory in Mi. Each row matches the
    // cpuMillis and memoryMb of the same size in the JSON.
    EXPECT_EQ(r.out,
              "SIZE           vCPU     MEMORY\n"
              "nano-1         100m      128Mi\n"
              "small-1        250m      256Mi\n"
              "small-2        500m      512Mi\n"
              "medium-1      1000m     1024Mi\n"
              "medium-2      2000m     2048Mi\n"
              "large-1       4000m     4096Mi\n");
    auto j = tavro({"sizes", "--json"}, offline);
    // The objects list their keys in alphabetical order, and the sizes come in the same order as
    // in the table.
    EXPECT_EQ(j.out, envelope("sizes", R"([{"cpuMillis":100,"memoryMb":128,"name":"nano-1"},)"
                                       R"({"cpuMillis":250,"memoryMb":256,"name":"small-1"},)"
                                       R"({"cpuMillis":500,"memoryMb":512,"name":"small-2"},)"
                                       R"({"cpuMillis":1000,"memoryMb":1024,"name":"medium-1"},)"
                                       R"({"cpuMillis":2000,"memoryMb":2048,"name":"medium-2"},)"
                                       R"({"cpuMillis":4000,"memoryMb":4096,"name":"large-1"}])"));
    // This proves that neither the human nor the JSON form sent a request.
    EXPECT_TRUE(api.requests().empty());
}

// Even with no credentials and no context, the missing --replicas/--size is reported first, with
// exit 2 and no request.
TEST_F(Scale, NothingToScaleComesFirst) {
    std::remove(credentials_path(home.path).c_str());
    std::remove(context_path(home.path).c_str());
    auto r = tavro({"scale"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "error: nothing to scale — pass --replicas and/or --size\n");
    auto j = tavro({"scale", "--json"});
    EXPECT_EQ(j.err,
              error_envelope("scale", "usage", "nothing to scale — pass --replicas and/or --size"));
    EXPECT_TRUE(api.requests().empty());
}

// Only a size from the table, matched case-sensitively, adds cpuMillis and memoryMb. So "Medium-1"
// and "huge-9" go out bare, and replicas 0 and -2 are sent unchecked.
TEST_F(Scale, PatchHoldsOnlyWhatWasAskedFor) {
    struct Case {
        Strings args;
        const char* body;
    } cases[] = {
        {{"--replicas", "3"}, R"({"spec":{"replicas":3}})"},
        {{"--size", "medium-1"},
         R"({"spec":{"cpuMillis":1000,"memoryMb":1024,"size":"medium-1"}})"},
        {{"--size", "Medium-1"}, R"({"spec":{"size":"Medium-1"}})"},
        {{"--size", "huge-9", "--replicas", "0"}, R"({"spec":{"replicas":0,"size":"huge-9"}})"},
        {{"--replicas=-2", "--size", "nano-1"},
         R"({"spec":{"cpuMillis":100,"memoryMb":128,"replicas":-2,"size":"nano-1"}})"},
    };
    // One stub serves every case. Clearing the requests each round makes `body_of` see only the
    // current PATCH.
    api.on("PATCH", kWeb, Reply::json(200, R"({"spec":{"replicas":3}})"));
    for (const Case& c : cases) {
        api.clear_requests();
        Strings args{"scale", "-a", "web"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = tavro(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "✓ Scaled web.\n");
        EXPECT_EQ(body_of("PATCH", kWeb), c.body);
    }
    auto j = tavro({"scale", "-a", "web", "--replicas", "3", "--json"});
    // In JSON mode, the server's reply body becomes `data` unchanged.
    EXPECT_EQ(j.out, envelope("scale", R"({"spec":{"replicas":3}})"));
}

// A 422 with a detail gives exit 2 and prints the detail as the error. The unstubbed app "ghost"
// ends with exit 4.
TEST_F(Scale, ServerRefusal) {
    api.on("PATCH", kWeb, Reply::json(422, R"({"detail":"unknown size huge-9"})"));
    auto r = tavro({"scale", "-a", "web", "--size", "huge-9"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: unknown size huge-9\n");
    r = tavro({"scale", "-a", "ghost", "--replicas", "1"});
    EXPECT_EQ(r.code, 4);
}

}  // namespace
