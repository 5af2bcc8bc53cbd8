#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(Binary, PrintsVersion) {
    std::FILE* p = popen(TAVRO_BIN " --version", "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, "tavro 0.2.1\n");
}
