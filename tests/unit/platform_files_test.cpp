// The bounded reader of files and streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "harness/files.h"
#include "platform/fd.h"
#include "platform/files.h"

namespace tavro::platform {
namespace {

TEST(BoundedRead, AFileOfExactlyTheBoundIsReadOneByteMoreIsNot) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::write_file(path, "0123456789");

    auto whole = read_file(path, 10);
    ASSERT_TRUE(whole.ok()) << whole.error().text;
    EXPECT_EQ(*whole, "0123456789");

    auto over = read_file(path, 9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().text, "file too large (more than 9 bytes)");
    EXPECT_EQ(over.error().number, EFBIG);
    EXPECT_FALSE(read_regular_file(path, 9).has_value());

    // A file whose size is not on record (0) is bounded while it is read.
    auto proc = read_file("/proc/self/status", 16);
    ASSERT_FALSE(proc.ok());
    EXPECT_EQ(proc.error().number, EFBIG);
}

TEST(BoundedRead, AStreamIsCutOffAtTheBound) {
    std::signal(SIGPIPE, SIG_IGN);  // the writer outlives the reading end
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // More than the bound, written in pieces that straddle it.
    std::thread writer([fd = fds[1]] {
        const std::string piece(1000, 'a');
        for (int i = 0; i < 200; ++i) {
            if (::write(fd, piece.data(), piece.size()) < 0) break;
        }
        ::close(fd);
    });
    auto r = read_all(fds[0], 100000, "standard input");
    ::close(fds[0]);
    writer.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "standard input too large (more than 100000 bytes)");
    EXPECT_EQ(r.error().number, EFBIG);
}

}  // namespace
}  // namespace tavro::platform
