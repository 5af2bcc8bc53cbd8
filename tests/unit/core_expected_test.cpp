#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/expected.h"

namespace tavro {
namespace {

// The callers' error type is built from this one's: a std::string from a C string.
Expected<int, const char*> number(bool ok, int* calls) {
    ++*calls;
    if (!ok) return Unexpected("no number");
    return 7;
}

Expected<std::unique_ptr<int>, std::string> boxed(bool ok) {
    if (!ok) return Unexpected(std::string("no box"));
    return std::make_unique<int>(5);
}

Expected<void, std::string> checked(bool ok) {
    if (!ok) return Unexpected(std::string("check failed"));
    return {};
}

struct Reached {
    bool after = false;
};

Expected<int, std::string> doubled(bool ok, int* calls, Reached* reached) {
    TAVRO_TRY_ASSIGN(const int n, number(ok, calls));
    reached->after = true;
    return 2 * n;
}

Expected<int, std::string> assigned_twice(bool first, bool second, int* calls) {
    int total = 0;
    TAVRO_TRY_ASSIGN(total, number(first, calls));
    TAVRO_TRY_ASSIGN(const int more, number(second, calls));
    return total + more;
}

Expected<int, std::string> unboxed(bool ok) {
    TAVRO_TRY_ASSIGN(auto box, boxed(ok));
    return *box;
}

Expected<int, std::string> after_check(bool ok) {
    TAVRO_TRY(checked(ok));
    return 1;
}

TEST(TryAssign, DeclaresTheValueAndEvaluatesOnce) {
    int calls = 0;
    Reached reached;
    auto r = doubled(true, &calls, &reached);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 14);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reached.after);
}

TEST(TryAssign, PassesTheErrorUpUnchangedAndStops) {
    int calls = 0;
    Reached reached;
    auto r = doubled(false, &calls, &reached);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no number");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(reached.after);
}

TEST(TryAssign, AssignsAnExistingNameAndStopsAtTheFirstError) {
    int calls = 0;
    auto both = assigned_twice(true, true, &calls);
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(*both, 14);
    calls = 0;
    auto second_fails = assigned_twice(true, false, &calls);
    ASSERT_FALSE(second_fails.ok());
    EXPECT_EQ(second_fails.error(), "no number");
    EXPECT_EQ(calls, 2);
}

TEST(TryAssign, MovesAValueThatCannotBeCopied) {
    EXPECT_EQ(*unboxed(true), 5);
    EXPECT_EQ(unboxed(false).error(), "no box");
}

TEST(Try, GoesOnOrPassesTheErrorOfAVoidExpected) {
    EXPECT_EQ(*after_check(true), 1);
    EXPECT_EQ(after_check(false).error(), "check failed");
}

}  // namespace
}  // namespace tavro
