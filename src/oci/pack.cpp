#include "oci/pack.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "core/utf8.h"
#include "oci/digest.h"
#include "oci/path_order.h"
#include "oci/tar_writer.h"
#include "oci/zstd_frame.h"
#include "platform/fd.h"

namespace tavro::oci {

namespace {

struct DirId {
    dev_t dev;
    ino_t ino;
    bool operator==(const DirId&) const = default;
};

struct PendingDir {
    std::string path;
    PathComponents comps;
    std::vector<DirId> chain;  // this directory and its ancestors in the walk
};

struct FileEntry {
    PathComponents comps;
    std::string path;
    std::uint64_t size_hint = 0;
};

std::string join(const std::string& base, std::string_view name) {
    if (base.empty()) return std::string(name);
    std::string out = base;
    if (out.back() != '/') out += '/';
    out.append(name);
    return out;
}

std::string os_error(int err) {
    return std::strerror(err);
}

// Lists one directory: subdirectories go on the stack, regular files (and entries whose
// metadata cannot be read, such as broken links) into `files`; other kinds are skipped.
Expected<void, std::string> list_dir(PendingDir d, std::vector<PendingDir>& stack,
                                     std::vector<FileEntry>& files) {
    DIR* h = ::opendir(d.path.c_str());
    if (!h) return Unexpected(fmt::format("reading {}: {}", d.path, os_error(errno)));
    std::vector<std::string> names;
    while (dirent* e = ::readdir(h)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    // Within one directory the path order is the byte order of the names.
    std::sort(names.begin(), names.end());
    int dfd = ::dirfd(h);
    for (const std::string& name : names) {
        struct stat st {};
        bool ok = ::fstatat(dfd, name.c_str(), &st, 0) == 0;
        PathComponents comps = d.comps;
        comps.push_back(name);
        std::string path = join(d.path, name);
        if (!ok || S_ISREG(st.st_mode)) {
            files.push_back({std::move(comps), std::move(path),
                             ok ? static_cast<std::uint64_t>(st.st_size) : 0});
        } else if (S_ISDIR(st.st_mode)) {
            DirId id{st.st_dev, st.st_ino};
            if (std::find(d.chain.begin(), d.chain.end(), id) != d.chain.end())
                continue;  // a link cycle
            std::vector<DirId> chain = d.chain;
            chain.push_back(id);
            stack.push_back({std::move(path), std::move(comps), std::move(chain)});
        }
        // Pipes, sockets and devices are never opened.
    }
    ::closedir(h);
    return {};
}

std::string tar_name(const PathComponents& comps) {
    std::string joined;
    for (const auto& c : comps) {
        if (!joined.empty()) joined += '/';
        joined += c;
    }
    return utf8_lossy(joined);
}

// Reads exactly `size` bytes of `fd` into `dst` and checks that the file ends there.
Expected<void, std::string> read_exact(int fd, char* dst, std::uint64_t size) {
    std::uint64_t done = 0;
    while (done < size) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
        ssize_t n = ::read(fd, dst + done, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unexpected(os_error(errno));
        }
        if (n == 0) return Unexpected(std::string("the file shrank while it was being packed"));
        done += static_cast<std::uint64_t>(n);
    }
    char probe;
    for (;;) {
        ssize_t n = ::read(fd, &probe, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Unexpected(os_error(errno));
        if (n > 0) return Unexpected(std::string("the file grew while it was being packed"));
        return {};
    }
}

Expected<Packed, std::string> pack(const std::string& dir) {
    struct stat root {};
    if (::stat(dir.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) {
        return Unexpected(
            fmt::format("{} is not a directory — set [static].dir to your build output", dir));
    }

    std::vector<FileEntry> files;
    std::vector<PendingDir> stack;
    stack.push_back({dir, {}, {DirId{root.st_dev, root.st_ino}}});
    while (!stack.empty()) {
        PendingDir d = std::move(stack.back());
        stack.pop_back();
        auto listed = list_dir(std::move(d), stack, files);
        if (!listed) return Unexpected(std::move(listed).error());
    }
    std::sort(files.begin(), files.end(),
              [](const FileEntry& a, const FileEntry& b) { return path_before(a.comps, b.comps); });

    Packed packed;
    std::vector<std::uint8_t> layer;
    {
        std::string tar;
        std::uint64_t expected = 2 * kTarBlock;
        for (const auto& f : files)
            expected += 3 * kTarBlock + f.size_hint + tar_padding(f.size_hint);
        try {
            tar.reserve(static_cast<std::size_t>(expected));
        } catch (const std::exception&) {
            // Only a hint: the buffer grows as needed, and a real shortage is reported below.
        }

        for (const auto& f : files) {
            std::string name = tar_name(f.comps);
            struct stat st {};
            if (::stat(f.path.c_str(), &st) != 0)
                return Unexpected(fmt::format("stat {}: {}", f.path, os_error(errno)));
            if (!S_ISREG(st.st_mode)) continue;  // became a pipe, socket or device since the walk
            platform::Fd fd(::open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            if (!fd.valid()) return Unexpected(fmt::format("open {}: {}", f.path, os_error(errno)));
            if (::fstat(fd.get(), &st) != 0)
                return Unexpected(fmt::format("stat {}: {}", f.path, os_error(errno)));
            if (!S_ISREG(st.st_mode)) continue;
            auto size = static_cast<std::uint64_t>(st.st_size);

            tar_file_header(tar, name, size);
            packed.files += 1;
            packed.uncompressed += size;
            std::size_t at = tar.size();
            try {
                tar.resize(at + static_cast<std::size_t>(size));
            } catch (const std::exception&) {
                return Unexpected(
                    fmt::format("packing {}: not enough memory for {} bytes", name, size));
            }
            auto read = read_exact(fd.get(), tar.data() + at, size);
            if (!read) return Unexpected(fmt::format("packing {}: {}", name, read.error()));
            tar.append(tar_padding(size), '\0');
        }
        tar_finish(tar);
        if (packed.files == 0)
            return Unexpected(fmt::format("{} contains no files — nothing to deploy", dir));

        auto frame = zstd_frame(tar);
        if (!frame) return Unexpected(std::move(frame).error());
        layer = std::move(*frame);
    }
    auto digest = sha256_digest(layer);
    if (!digest) return Unexpected("layer digest: " + digest.error());
    packed.digest = std::move(*digest);
    packed.size = layer.size();
    packed.layer = std::move(layer);
    return packed;
}

}  // namespace

Expected<Packed, std::string> pack_dir(const std::string& dir) {
    try {
        return pack(dir);
    } catch (const std::bad_alloc&) {
        return Unexpected(fmt::format("packing {}: not enough memory", dir));
    } catch (const std::length_error&) {
        return Unexpected(fmt::format("packing {}: not enough memory", dir));
    }
}

}  // namespace tavro::oci
