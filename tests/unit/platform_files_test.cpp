// The bounded reader of files and streams, the folder maker and lister, and the reads that
// a signal interrupts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness/files.h"
#include "platform/fd.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/loopback.h"
#include "platform/terminal.h"

namespace tavro::platform {
namespace {

namespace fs = std::filesystem;

// The bound is inclusive: the ten-byte file is read whole with a bound of 10, and a bound of 9
// fails with EFBIG and text that names the bound.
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

    // A file whose size is not on record (0) is bounded while it is read.
    auto proc = read_file("/proc/self/status", 16);
    // The status text is longer than 16 bytes, so the read has to stop partway and give EFBIG just
    // as a file with a recorded size would.
    ASSERT_FALSE(proc.ok());
    EXPECT_EQ(proc.error().number, EFBIG);
}

// The errno that callers act on: a missing file, and what is there but no regular file.
TEST(BoundedRead, FailuresCarryTheirErrno) {
    test::TempDir dir;
    fs::create_directory(dir / "folder");
    auto missing = read_file(dir / "missing", 10);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().number, ENOENT);
    EXPECT_EQ(missing.error().text, std::strerror(ENOENT));
    auto folder = read_file(dir / "folder", 10);
    ASSERT_FALSE(folder.ok());
    // A folder gives number 0 and the reader's own text instead of a strerror message, unlike the
    // missing file.
    EXPECT_EQ(folder.error().number, 0);
    EXPECT_EQ(folder.error().text, "not a regular file");
}

TEST(BoundedRead, AStreamIsCutOffAtTheBound) {
    // With SIGPIPE ignored, a write after the reading end closes returns an error and breaks the
    // loop instead of ending the test process.
    std::signal(SIGPIPE, SIG_IGN);  // the writer outlives the reading end
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // More than the bound, written in pieces that straddle it.
    std::thread writer([fd = fds[1]] {
        const std::string piece(1000, 'a');
        // 200 writes of 1000 bytes make 200000 bytes, twice the bound of 100000, so the reader
        // must stop before the writer is done.
        for (int i = 0; i < 200; ++i) {
            if (::write(fd, piece.data(), piece.size()) < 0) break;
        }
        ::close(fd);
    });
    // The third argument names the source in the error text, as the expected message shows.
    auto r = read_all(fds[0], 100000, "standard input");
    ::close(fds[0]);
    writer.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "standard input too large (more than 100000 bytes)");
    EXPECT_EQ(r.error().number, EFBIG);
}

// Whether anyone still reads a descriptor, asked without writing to it: only a pipe or a
// socket whose other end has gone (or no descriptor at all) counts as gone; a full pipe
// still read, a file and the null device do not.
TEST(ReaderGone, OnlyAClosedOtherEndCounts) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Fd read_end(fds[0]);
    Fd write_end(fds[1]);
    EXPECT_FALSE(reader_gone(write_end.get()));
    // Nonblocking, so the fill loop ends when the pipe buffer is full instead of blocking.
    ASSERT_EQ(::fcntl(write_end.get(), F_SETFL, O_NONBLOCK), 0);
    const std::string piece(4096, 'a');
    while (::write(write_end.get(), piece.data(), piece.size()) > 0) {
    }
    EXPECT_FALSE(reader_gone(write_end.get())) << "a full pipe is still read";
    // Closing the only reading end is what turns the writing end into one whose reader is gone.
    read_end.reset();
    EXPECT_TRUE(reader_gone(write_end.get()));

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Fd mine(pair[0]);
    Fd peer(pair[1]);
    EXPECT_FALSE(reader_gone(mine.get()));
    // A socket pair behaves the same way once the peer end is closed.
    peer.reset();
    EXPECT_TRUE(reader_gone(mine.get()));

    test::TempDir dir;
    Fd file(::open((dir / "f").c_str(), O_WRONLY | O_CREAT, 0600));
    Fd null(::open("/dev/null", O_WRONLY));
    ASSERT_TRUE(file.valid() && null.valid());
    // A file and the null device have no reader that can go away, so neither counts as gone.
    EXPECT_FALSE(reader_gone(file.get()));
    EXPECT_FALSE(reader_gone(null.get()));
    // The number is kept before reset closes it, to check that a descriptor no longer open also
    // counts as gone.
    const int closed = write_end.get();
    write_end.reset();
    EXPECT_TRUE(reader_gone(closed));
}

// The handler does nothing; installing it keeps SIGUSR1 from taking its default action, which ends
// the process.
void on_signal(int) {}

// Connects `client` to 127.0.0.1:`port`.
void connect_to(const Fd& client, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is put in network byte order and must fit in 16 bits.
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
}

// A call blocked in the system is interrupted by a signal whose handler does not ask for a
// restart, over and over, before `unblock` lets it finish: it must finish all the same.
void interrupt_while_blocked(const std::function<void()>& blocked,
                             const std::function<void()>& unblock) {
    struct sigaction action {};
    action.sa_handler = on_signal;  // no SA_RESTART: the blocked call returns EINTR
    struct sigaction previous {};
    // The previous action is saved here and put back at the end, so later tests see SIGUSR1 as it
    // was.
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    std::atomic<bool> done{false};
    std::thread caller([&] {
        blocked();
        done = true;
    });
    // Up to 20 signals, 2 ms apart, are aimed at the caller thread alone; the loop stops early
    // once the call has returned.
    for (int i = 0; i < 20 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::pthread_kill(caller.native_handle(), SIGUSR1);
    }
    // Only after the signals does unblock supply what the call waits for, so each EINTR comes
    // before the call can succeed.
    unblock();
    caller.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(Interrupted, ReadsAndAcceptsCarryOnAfterASignal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // read_all returns only at end of input, which is why unblock closes the write end after
    // writing.
    Expected<std::string, SysError> all = std::string();
    interrupt_while_blocked([&] { all = read_all(fds[0], 100, "input"); },
                            [&] {
                                ASSERT_EQ(::write(fds[1], "abc", 3), 3);
                                ::close(fds[1]);
                            });
    ::close(fds[0]);
    ASSERT_TRUE(all.ok()) << all.error().text;
    EXPECT_EQ(*all, "abc");

    ASSERT_EQ(::pipe(fds), 0);
    // With a limit of 10, read_line returns the first line with its newline and leaves "no\n"
    // unread; the write end stays open because a line ends at its newline, not at end of input.
    Expected<TypedLine, SysError> line = TypedLine{};
    interrupt_while_blocked([&] { line = read_line(fds[0], 10); },
                            [&] { ASSERT_EQ(::write(fds[1], "yes\nno\n", 7), 7); });
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(line.ok()) << line.error().text;
    EXPECT_EQ(line->text, "yes\n");

    auto listener = listen_on_loopback(1);
    ASSERT_TRUE(listener.ok()) << listener.error().text;
    // The port is read back from the listener, so no fixed port is needed.
    auto port = bound_port(listener->get());
    ASSERT_TRUE(port.ok()) << port.error().text;
    Expected<Fd, SysError> conn = Fd();
    Fd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The connect in unblock is what lets the blocked accept return a connection.
    interrupt_while_blocked([&] { conn = accept_connection(listener->get()); },
                            [&] { connect_to(client, *port); });
    ASSERT_TRUE(conn.ok()) << conn.error().text;
    EXPECT_TRUE(conn->valid());
}

TEST(Folders, TheMakerGivesExactOrUserDefaultModes) {
    test::TempDir tmp;
    const std::string dir = tmp.path;
    // expected is the mode of every level made, checked on the top folder and the deepest. An
    // exact mode ignores the umask; the user default takes away the umask bits, so 022 gives 0755
    // and 077 gives 0700.
    struct Case {
        const char* name;
        FolderMode mode;
        mode_t umask;
        unsigned expected;
    } cases[] = {
        {"exact-open", FolderMode(0700), 0, 0700},
        {"exact-locked", FolderMode(0700), 0277, 0700},
        {"default-022", FolderMode::user_default(), 022, 0755},
        {"default-077", FolderMode::user_default(), 077, 0700},
    };
    for (const Case& c : cases) {
        const std::string folder = dir + "/" + c.name + "/a/b";
        // The umask is changed around this call alone and restored before any assertion can
        // return.
        const mode_t old = ::umask(c.umask);
        auto made = make_folders(folder, c.mode);
        ::umask(old);
        ASSERT_TRUE(made.ok()) << c.name << ": " << made.error().text;
        EXPECT_EQ(test::file_mode(dir + "/" + c.name), c.expected) << c.name;
        EXPECT_EQ(test::file_mode(folder), c.expected) << c.name;
    }
    // Folders that exist stay as they are, a trailing separator included.
    ::chmod((dir + "/exact-open").c_str(), 0750);
    EXPECT_TRUE(make_folders(dir + "/exact-open/a/", 0700).ok());
    EXPECT_EQ(test::file_mode(dir + "/exact-open"), 0750u);
}

TEST(Folders, WhatStandsInTheWayIsNamed) {
    test::TempDir tmp;
    const std::string dir = tmp.path;
    test::write_file(dir + "/file", "");
    fs::create_symlink("nowhere", dir + "/dangling");
    fs::create_symlink("loop", dir + "/loop");
    struct Case {
        std::string folder;
        int number;
    } cases[] = {
        {dir + "/file", ENOTDIR},        {dir + "/file/sub", ENOTDIR}, {dir + "/dangling", EEXIST},
        {dir + "/dangling/sub", EEXIST}, {dir + "/loop/sub", ELOOP},
    };
    for (const Case& c : cases) {
        auto made = make_folders(c.folder, FolderMode::user_default());
        ASSERT_FALSE(made.ok()) << c.folder;
        EXPECT_EQ(made.error().number, c.number) << c.folder;
        EXPECT_EQ(made.error().text, std::strerror(c.number)) << c.folder;
    }
}

TEST(Folders, ListingIsInByteOrderWithWhatEachEntryIs) {
    test::TempDir tmp;
    const std::string dir = tmp.path;
    test::write_file(dir + "/b", "12345");
    test::write_file(dir + "/B", "");
    test::write_file(dir + "/\xC3\xA9", "");
    fs::create_directory(dir + "/a");
    fs::create_symlink("a", dir + "/to-a");
    fs::create_symlink("nowhere", dir + "/dangling");
    auto listed = list_folder(dir);
    ASSERT_TRUE(listed.ok()) << listed.error().text;
    std::vector<std::string> names;
    for (const FolderEntry& e : *listed) names.push_back(e.name);
    // Byte order puts uppercase before lowercase, and the two-byte name last, as its first byte is
    // above every ASCII byte.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "dangling", "to-a", "\xC3\xA9"}));
    // The indices follow the sorted order: 1 is "a", 2 is "b", 3 is "dangling" and 4 is "to-a".
    const auto& e = *listed;
    EXPECT_EQ(e[1].info->kind, FileKind::Folder);
    EXPECT_EQ(e[2].info->kind, FileKind::Regular);
    EXPECT_EQ(e[2].info->size, 5u);
    // A dangling link has no info, as there is nothing at its target to describe.
    EXPECT_FALSE(e[3].info.has_value());
    EXPECT_EQ(e[4].info->id, e[1].info->id);  // the link leads to the same folder

    auto missing = list_folder(dir + "/missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().number, ENOENT);
}

TEST(Files, RemovingAndRenaming) {
    test::TempDir tmp;
    const std::string dir = tmp.path;
    test::write_file(dir + "/a", "A");
    fs::create_directories(dir + "/folder/inside");
    EXPECT_TRUE(rename_file(dir + "/a", dir + "/b").ok());
    EXPECT_EQ(test::read_file(dir + "/b"), "A");
    EXPECT_TRUE(remove_file(dir + "/b").ok());
    EXPECT_FALSE(test::file_exists(dir + "/b"));
    EXPECT_TRUE(remove_file(dir + "/b").ok());  // nothing there counts as removed
    auto folder = remove_file(dir + "/folder");
    ASSERT_FALSE(folder.ok());
    // A folder is not removed: remove_file fails with EISDIR rather than removing it.
    EXPECT_EQ(folder.error().number, EISDIR);
    // b was removed above, so renaming it finds nothing and fails with ENOENT.
    auto gone = rename_file(dir + "/b", dir + "/c");
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().number, ENOENT);
}

}  // namespace
}  // namespace tavro::platform
