/*
 * Tests pack_dir, which turns a directory tree into a zstd-compressed tar layer and reports its
 * digest, file count and sizes. Expected archives come from a separate oracle that writes tar
 * headers from the format's field offsets, and GNU tar is run on each result to check that it
 * lists and extracts cleanly. Trees are made on disk by build from Node lists. Further tests cover
 * equal output across times, owners and modes; links, cycles and special files; the error texts;
 * the base-256 size field; and the digest and URL helpers. A last group forks and switches to an
 * unprivileged user to check permission failures.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <utime.h>
#include <zstd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/url.h"
#include "harness/files.h"
#include "harness/process.h"
#include "oci/digest.h"
#include "oci/pack.h"
#include "oci/tar_writer.h"

namespace tavro::oci {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_shell;
using test::shell_quote;
using test::TempDir;
using test::write_file;

// Decodes every frame of `bytes` (streaming, so frames without a content size work).
std::string zstd_decode(const std::vector<std::uint8_t>& bytes) {
    // The first loop feeds the input until it is used up. It stops early only when a frame has
    // ended (rc 0), nothing new came out and no input is left. The second loop flushes output the
    // context still holds after the input ends, and stops on an error or on a call that yields
    // nothing. An error in the first loop frees the context before it throws.
    ZSTD_DCtx* d = ZSTD_createDCtx();
    std::string out;
    std::vector<char> buf(1 << 16);
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    while (in.pos < in.size) {
        ZSTD_outBuffer o{buf.data(), buf.size(), 0};
        std::size_t rc = ZSTD_decompressStream(d, &o, &in);
        if (ZSTD_isError(rc)) {
            ZSTD_freeDCtx(d);
            throw std::runtime_error(ZSTD_getErrorName(rc));
        }
        out.append(buf.data(), o.pos);
        if (rc == 0 && o.pos == 0 && in.pos == in.size) break;
    }
    for (;;) {  // drain what is still buffered
        ZSTD_outBuffer o{buf.data(), buf.size(), 0};
        ZSTD_inBuffer none{nullptr, 0, 0};
        std::size_t rc = ZSTD_decompressStream(d, &o, &none);
        out.append(buf.data(), o.pos);
        if (ZSTD_isError(rc) || o.pos == 0) break;
    }
    ZSTD_freeDCtx(d);
    return out;
}

// ---- An independent reading of the archive format, written from the format table ----

std::string field_octal(std::size_t len, unsigned long long v) {
    char buf[32];
    // Writes v as zero-padded octal in len-1 digits, then a NUL. For example, len 12 and size 12
    // give "00000000014\0", and len 8 with 0644 gives "0000644\0".
    std::snprintf(buf, sizeof buf, "%0*llo", static_cast<int>(len - 1), v);
    return std::string(buf, len - 1) + '\0';
}

// Places the name at offset 0, mode 0644 at 100, size at 124, mtime 0 at 136, the type at 156, and
// the GNU magic "ustar " plus " \0" at 257 to 264. uid and gid at 108 and 116 are written only for
// the long-name entry and are otherwise left as NUL bytes.
std::string oracle_header(const std::string& name_field, unsigned long long size, char type,
                          bool owner_digits) {
    std::string h(512, '\0');
    h.replace(0, name_field.size(), name_field);
    h.replace(100, 8, field_octal(8, 0644));
    if (owner_digits) {
        h.replace(108, 8, field_octal(8, 0));
        h.replace(116, 8, field_octal(8, 0));
    }
    h.replace(124, 12, field_octal(12, size));
    h.replace(136, 12, field_octal(12, 0));
    h[156] = type;
    h.replace(257, 6, "ustar ");
    h.replace(263, 2, std::string(" \0", 2));
    // The checksum is defined with its own field counted as eight spaces. The spaces go in first,
    // all 512 bytes are summed unsigned, and the sum replaces them in octal.
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    h.replace(148, 8, field_octal(8, sum));
    return h;
}

// Pads to the next multiple of 512. The outer % 512 leaves exact multiples alone, so 512 bytes get
// no padding, 513 get 511 NULs, and an empty string stays empty.
std::string pad512(std::string s) {
    s.append((512 - s.size() % 512) % 512, '\0');
    return s;
}

// The expected archive for files (name, content) in archive order; `cut` gives the
// header name of a long name (the test states it, the oracle does not compute it).
struct Expect {
    std::string name;
    std::string content;
    std::string header_name;  // empty: same as name
    Expect(std::string n, std::string c, std::string h = {})
        : name(std::move(n)), content(std::move(c)), header_name(std::move(h)) {}
};

// A name over 100 bytes is preceded by a ././@LongLink entry of type 'L' whose content is the full
// name plus a NUL; the file's own header then carries header_name. The archive ends with two zero
// blocks.
std::string oracle_archive(const std::vector<Expect>& files) {
    std::string tar;
    for (const auto& f : files) {
        if (f.name.size() > 100) {
            tar += oracle_header("././@LongLink", f.name.size() + 1, 'L', true);
            tar += pad512(f.name + '\0');
        }
        tar += oracle_header(f.header_name.empty() ? f.name : f.header_name, f.content.size(), '\0',
                             false);
        tar += pad512(f.content);
    }
    return tar + std::string(1024, '\0');
}

// ---- Tree building ----

struct Node {
    enum Kind { File, Dir, Link } kind;
    std::string path;
    std::string data;  // file content or link target
};

// Parent directories are made for every node. Link targets are used exactly as given, so a
// relative target resolves from the link's own directory.
void build(const fs::path& root, const std::vector<Node>& nodes) {
    fs::create_directories(root);
    for (const auto& n : nodes) {
        fs::path p = root / n.path;
        fs::create_directories(p.parent_path());
        if (n.kind == Node::File) write_file(p, n.data);
        if (n.kind == Node::Dir) fs::create_directories(p);
        if (n.kind == Node::Link) fs::create_symlink(n.data, p);
    }
}

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

struct LayoutCase {
    const char* label;
    std::vector<Node> tree;
    std::vector<Expect> archive;
};

// The expected order compares path components, so directory "a" comes before "a-b" and "a.txt",
// although '-' and '.' sort below '/' as bytes. Upper case comes before lower case. Links are
// followed and stored as the content they lead to. Empty directories produce no entries.
std::vector<LayoutCase> layout_cases() {
    const std::string name100 = "dir/" + repeat('x', 96);
    const std::string name101 = "dir/" + repeat('y', 97);
    // This name is 102 bytes: 99 'a', the two bytes of é, then 'b'. The header keeps only the
    // first 99 bytes, dropping é whole rather than splitting it at byte 100, whereas name101 keeps
    // its first 100.
    const std::string cut = repeat('a', 99) + "\xC3\xA9" + "b";  // é spans bytes 99 and 100
    const std::string bytes512 = repeat('5', 512);
    std::string bytes513 = repeat('6', 512) + "!";
    std::string binary;
    for (int i = 0; i < 300; ++i) binary += static_cast<char>(i & 0xff);
    return {
        {"empty file", {{Node::File, "empty.txt", ""}}, {{"empty.txt", ""}}},
        {"exactly one block", {{Node::File, "f", bytes512}}, {{"f", bytes512}}},
        {"one byte past a block", {{Node::File, "f", bytes513}}, {{"f", bytes513}}},
        {"binary content", {{Node::File, "bin", binary}}, {{"bin", binary}}},
        {"name of 100 bytes", {{Node::File, name100, "x"}}, {{name100, "x"}}},
        {"name of 101 bytes",
         {{Node::File, name101, "y"}},
         {{name101, "y", name101.substr(0, 100)}}},
        {"multi-byte character cut", {{Node::File, cut, "z"}}, {{cut, "z", repeat('a', 99)}}},
        {"component order",
         {{Node::File, "a.txt", "1"}, {Node::File, "a-b", "2"}, {Node::File, "a/b", "3"}},
         {{"a/b", "3"}, {"a-b", "2"}, {"a.txt", "1"}}},
        {"prefix directory first",
         {{Node::File, "img.png", "p"}, {Node::File, "img/x.png", "x"}},
         {{"img/x.png", "x"}, {"img.png", "p"}}},
        {"upper case before lower case",
         {{Node::File, "a.html", "a"}, {Node::File, "B.html", "B"}},
         {{"B.html", "B"}, {"a.html", "a"}}},
        {"dot files are packed",
         {{Node::File, ".hidden", "h"},
          {Node::File, ".well-known/security.txt", "s"},
          {Node::File, "index.html", "i"}},
         {{".hidden", "h"}, {".well-known/security.txt", "s"}, {"index.html", "i"}}},
        {"links are followed",
         {{Node::File, "real/page.html", "page"},
          {Node::Link, "alias", "real"},
          {Node::Link, "copy.html", "real/page.html"}},
         {{"alias/page.html", "page"}, {"copy.html", "page"}, {"real/page.html", "page"}}},
        {"empty directories leave no trace",
         {{Node::Dir, "empty", ""}, {Node::Dir, "deep/er/still", ""}, {Node::File, "x", "x"}},
         {{"x", "x"}}},
        {"invalid UTF-8 in a name",
         {{Node::File, "bad\xFF.txt", "b"}},
         {{"bad\xEF\xBF\xBD.txt", "b"}}},
    };
}

TEST(PackDir, ArchiveLayoutsMatchTheFormatAndGnuTarReadsThem) {
    for (const auto& c : layout_cases()) {
        SCOPED_TRACE(c.label);
        TempDir tmp;
        fs::path site = tmp / "site";
        build(site, c.tree);

        // The site is passed as a string here; other tests pass the path directly.
        auto packed = pack_dir(site.string());
        ASSERT_TRUE(packed.ok()) << packed.error();
        // The decompressed layer must match the oracle byte for byte, so header fields, padding
        // and the end blocks all count.
        std::string tar = zstd_decode(packed->layer);
        EXPECT_EQ(tar, oracle_archive(c.archive));

        // files counts archive entries, uncompressed sums the content sizes only (headers and
        // padding are not counted), and size is the compressed length.
        std::uint64_t total = 0;
        for (const auto& e : c.archive) total += e.content.size();
        EXPECT_EQ(packed->files, c.archive.size());
        EXPECT_EQ(packed->uncompressed, total);
        EXPECT_EQ(packed->size, packed->layer.size());

        // GNU tar lists the names in order and extracts the contents without a warning. The
        // names are listed as they are stored, whatever the caller's locale (in the C locale
        // tar would escape every byte outside ASCII).
        fs::path tar_file = tmp / "layer.tar";
        write_file(tar_file, tar);
        fs::create_directories(tmp / "out");
        std::string listing;
        // --quoting-style=literal makes tar print names as stored; 2>&1 puts any complaint into
        // the compared listing.
        ASSERT_EQ(
            run_shell("tar --quoting-style=literal -tf " + shell_quote(tar_file.string()) + " 2>&1",
                      &listing),
            0)
            << listing;
        std::string expected_listing;
        for (const auto& e : c.archive) expected_listing += e.name + "\n";
        EXPECT_EQ(listing, expected_listing);
        std::string messages;
        ASSERT_EQ(run_shell("tar -xf " + shell_quote(tar_file.string()) + " -C " +
                                shell_quote(tmp / "out") + " 2>&1",
                            &messages),
                  0)
            << messages;
        // A clean extraction prints nothing at all, so any warning fails here.
        EXPECT_EQ(messages, "");
        for (const auto& e : c.archive)
            EXPECT_EQ(read_file(tmp / ("out/" + e.name)), e.content) << e.name;
    }
}

// The file is made 0755 on disk, yet the archive must show 0644, owner 0/0 and time zero. TZ=UTC
// keeps the printed date fixed; 12 is the length of "<h1>hi</h1>\n".
TEST(PackDir, GnuTarShowsFixedModeOwnerAndTime) {
    TempDir tmp;
    build(tmp / "site", {{Node::File, "index.html", "<h1>hi</h1>\n"}});
    ::chmod((tmp / "site/index.html").c_str(), 0755);
    auto packed = pack_dir(tmp / "site");
    ASSERT_TRUE(packed.ok()) << packed.error();
    write_file(tmp / "l.tar", zstd_decode(packed->layer));
    std::string listing;
    ASSERT_EQ(run_shell("TZ=UTC tar --numeric-owner -tvf " + shell_quote(tmp / "l.tar"), &listing),
              0);
    EXPECT_EQ(listing, "-rw-r--r-- 0/0              12 1970-01-01 00:00 index.html\n");
}

// Checks the framing of the layer: a single frame whose header declares no content size, no single
// segment, no checksum and no dictionary.
TEST(PackDir, LayerIsOneFrameWithoutContentSizeOrChecksum) {
    TempDir tmp;
    build(tmp / "site", {{Node::File, "a", repeat('a', 100000)}, {Node::File, "b", "b"}});
    auto packed = pack_dir(tmp / "site");
    ASSERT_TRUE(packed.ok()) << packed.error();
    const auto& l = packed->layer;
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(l.begin(), l.begin() + 4),
              (std::vector<std::uint8_t>{0x28, 0xB5, 0x2F, 0xFD}));
    // Frame header descriptor: no content size flag, no single segment, no checksum, no dictionary.
    EXPECT_EQ(l[4], 0x00);
    EXPECT_EQ(ZSTD_getFrameContentSize(l.data(), l.size()), ZSTD_CONTENTSIZE_UNKNOWN);
    // The first frame's compressed size equals the whole buffer, so no second frame follows.
    EXPECT_EQ(ZSTD_findFrameCompressedSize(l.data(), l.size()), l.size());  // exactly one frame

    write_file(tmp / "layer.zst", std::string(l.begin(), l.end()));
    std::string sum;
    // The digest must be the SHA-256 of the compressed bytes; the first 64 characters of the
    // tool's output are the hex hash.
    run_shell("sha256sum " + shell_quote(tmp / "layer.zst"), &sum);
    EXPECT_EQ("sha256:" + sum.substr(0, 64), packed->digest);
}

// Two copies of the same tree, written in different orders and with different metadata, must give
// identical layers.
TEST(PackDir, SameTreeGivesSameDigestWhateverTimesOwnersAndModes) {
    TempDir tmp;
    std::vector<Node> tree = {{Node::File, "index.html", "<p>x</p>"},
                              {Node::File, "css/site.css", "body{}"},
                              {Node::File, "img/logo.bin", repeat('\x01', 5000)}};
    build(tmp / "one", tree);
    // The second copy is written in another order, with other times, owners and modes.
    std::vector<Node> reversed(tree.rbegin(), tree.rend());
    build(tmp / "two", reversed);
    for (const auto& n : tree) {
        std::string p = tmp / ("two/" + n.path);
        struct utimbuf t {
            123456789, 987654321
        };
        ::utime(p.c_str(), &t);
        ::chmod(p.c_str(), 0600);
        // The result of chown is ignored, so where owners cannot change, the test still differs in
        // times and modes.
        [[maybe_unused]] int rc = ::chown(p.c_str(), 4321, 4321);
    }
    auto a = pack_dir(tmp / "one");
    // A trailing slash on the directory must not change the result, and packing the same tree
    // again must repeat the digest.
    auto b = pack_dir((tmp / "two") + "/");
    auto again = pack_dir(tmp / "one");
    ASSERT_TRUE(a.ok() && b.ok() && again.ok());
    EXPECT_EQ(a->digest, b->digest);
    EXPECT_EQ(a->layer, b->layer);
    EXPECT_EQ(a->digest, again->digest);
}

// A missing path and a plain file give the same message. A tree holding only empty directories
// counts as having no files. A dangling link fails at stat, and the message carries the system's
// error text.
TEST(PackDir, FailuresNameThePath) {
    TempDir tmp;
    build(tmp / "empty", {});
    build(tmp / "hollow", {{Node::Dir, "a/b", ""}, {Node::Dir, "c", ""}});
    write_file(tmp / "file", "x");
    build(tmp / "broken", {{Node::File, "ok", "ok"}, {Node::Link, "gone", "nowhere"}});
    std::string t = tmp.path;
    struct Case {
        std::string dir, message;
    } cases[] = {
        {t + "/missing", t + "/missing is not a directory — set [static].dir to your build output"},
        {t + "/file", t + "/file is not a directory — set [static].dir to your build output"},
        {t + "/empty", t + "/empty contains no files — nothing to deploy"},
        {t + "/hollow", t + "/hollow contains no files — nothing to deploy"},
        {t + "/broken", "stat " + t + "/broken/gone: No such file or directory"},
    };
    for (const auto& c : cases) {
        auto r = pack_dir(c.dir);
        ASSERT_FALSE(r.ok()) << c.dir;
        EXPECT_EQ(r.error(), c.message);
    }
}

TEST(PackDir, LinkToADirectoryIsAcceptedAsTheSite) {
    TempDir tmp;
    build(tmp / "real", {{Node::File, "i.html", "i"}});
    fs::create_directory_symlink(tmp / "real", tmp / "dist");
    auto r = pack_dir(tmp / "dist");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(zstd_decode(r->layer), oracle_archive({{"i.html", "i"}}));
}

// self and shared/loop lead to directories already being walked, and shared/up leads to the root,
// so all are skipped. one and two both lead to shared, which is walked once under each name.
TEST(PackDir, LinkCyclesAreSkippedAndSharedTargetsWalkedUnderEachName) {
    TempDir tmp;
    build(tmp / "site", {{Node::File, "shared/s.txt", "s"},
                         {Node::Link, "self", "."},
                         {Node::Link, "shared/up", ".."},
                         {Node::Link, "shared/loop", "."},
                         {Node::Link, "one", "shared"},
                         {Node::Link, "two", "shared"}});
    auto r = pack_dir(tmp / "site");
    ASSERT_TRUE(r.ok()) << r.error();
    // one/up leads back to the site root, an ancestor of one: skipped like the others.
    EXPECT_EQ(zstd_decode(r->layer),
              oracle_archive({{"one/s.txt", "s"}, {"shared/s.txt", "s"}, {"two/s.txt", "s"}}));
}

// A FIFO, a bound socket and a link to /dev/null (a device) sit next to one ordinary file, and
// only that file may appear in the archive.
TEST(PackDir, PipesSocketsAndDevicesAreSkippedUnopened) {
    TempDir tmp;
    fs::path site = tmp / "site";
    build(site, {{Node::File, "index.html", "i"}, {Node::Link, "null", "/dev/null"}});
    ASSERT_EQ(::mkfifo((site / "fifo").c_str(), 0644), 0);
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sp = (site / "sock").string();
    // sun_path must hold the path and its NUL; the socket stays bound until packing has finished.
    ASSERT_LT(sp.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sp.c_str(), sp.size() + 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto r = pack_dir(site.string());  // a FIFO opened for reading would block here
    ::close(s);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(zstd_decode(r->layer), oracle_archive({{"index.html", "i"}}));
}

TEST(PackDir, FileWhoseLengthDiffersFromItsMetadataFails) {
    // /proc files report length 0 and then produce text; sysfs files report a page and
    // produce less. Either way the archive would not match its own header.
    struct Case {
        const char* target;
        const char* label;
    } cases[] = {{"/proc/self/status", "grows"},
                 {"/sys/kernel/mm/transparent_hugepage/enabled", "shrinks"}};
    // Targets missing on this system are skipped. The link is named "changing", so the error must
    // start with "packing changing: ".
    for (const auto& c : cases) {
        if (!fs::exists(c.target)) continue;
        TempDir tmp;
        build(tmp / "site", {{Node::Link, "changing", c.target}});
        auto r = pack_dir(tmp / "site");
        ASSERT_FALSE(r.ok()) << c.label;
        EXPECT_TRUE(r.error().starts_with("packing changing: ")) << r.error();
    }
}

// 8589934591 is 8^11 - 1, the largest value 11 octal digits hold, so it is written as eleven 7s.
// 8589934592 is 2^33 and needs base-256: the first byte is 0x80 and the rest hold the value
// big-endian, which puts 0x02 at index 7, the byte for 2^32.
TEST(TarHeader, SizeFieldSwitchesToBase256AtEightToTheEleventh) {
    std::string below, at;
    tar_file_header(below, "big", 8589934591ULL);
    tar_file_header(at, "big", 8589934592ULL);
    EXPECT_EQ(below.substr(124, 12), std::string("77777777777\0", 12));
    EXPECT_EQ(at.substr(124, 12), std::string("\x80\0\0\0\0\0\0\x02\0\0\0\0", 12));
}

// urlencode keeps letters, digits, '-', '_', '.' and '~', and writes every other byte as %XX in
// upper-case hex, each byte of é included; a space becomes %20.
TEST(Digest, Sha256AndUrlEncoding) {
    EXPECT_EQ(sha256_digest(std::string_view("{}")).value(),
              "sha256:44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
    EXPECT_EQ(urlencode("repository:shop/web:push,pull"), "repository%3Ashop%2Fweb%3Apush%2Cpull");
    EXPECT_EQ(urlencode("A-z_0.9~ \xC3\xA9"), "A-z_0.9~%20%C3%A9");
}

}  // namespace
}  // namespace tavro::oci

namespace tavro::oci {
namespace {

// Packs `dir` in a child process that runs as nobody (tests run as root, where modes
// do not stop anything) and returns the result text: the error, or "ok".
std::string pack_as_nobody(const std::string& dir) {
    // The pipe carries the child's result text back to the parent. The child drops its
    // supplementary groups, then its gid, then its uid; the gid has to go first, because after
    // setuid the process may no longer change it. _exit skips the handlers the test runner set up
    // in the parent.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string text = "cannot drop privileges";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            auto r = pack_dir(dir);
            text = r.ok() ? "ok" : r.error();
        }
        [[maybe_unused]] auto n = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent closes its write end first, so read returns 0 once the child exits; it then reaps
    // the child.
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

TEST(PackDir, UnreadableDirectoryOrFileFails) {
    // Only root can switch to another user, so other runs skip.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    TempDir tmp;
    ::chmod(tmp.path.c_str(), 0755);
    // The temp directory is opened to 0755 above so the unprivileged user can reach both trees. In
    // a, a directory with mode 0 fails when listed ("reading"); in b, a file with mode 0 fails at
    // "open".
    build(tmp / "a", {{Node::File, "ok.txt", "ok"}, {Node::Dir, "locked", ""}});
    ::chmod((tmp / "a/locked").c_str(), 0);
    build(tmp / "b", {{Node::File, "ok.txt", "ok"}, {Node::File, "secret.txt", "s"}});
    ::chmod((tmp / "b/secret.txt").c_str(), 0);
    std::string t = tmp.path;
    EXPECT_EQ(pack_as_nobody(t + "/a"), "reading " + t + "/a/locked: Permission denied");
    EXPECT_EQ(pack_as_nobody(t + "/b"), "open " + t + "/b/secret.txt: Permission denied");
}

}  // namespace
}  // namespace tavro::oci
