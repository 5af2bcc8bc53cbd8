/*
 * Runs the binary with --version, expecting exit code 0 and one exact line.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/process.h"

TEST(Binary, PrintsVersion) {
    std::string out;
    EXPECT_EQ(tavro::test::run_shell(TAVRO_BIN " --version", &out), 0);
    EXPECT_EQ(out, "tavro 0.2.1\n");
}
