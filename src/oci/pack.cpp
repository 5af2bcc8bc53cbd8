/*
 * Walks a site directory into a list of regular files, sorts them by path_before, and writes them
 * into one in-memory tar string that zstd_frame compresses into the layer. pack walks with an
 * explicit stack of PendingDir, each carrying the folder ids on its path, while list_dir fills
 * both that stack and the file list. Each file is stat'ed again by path and through its opened
 * descriptor before its bytes are read straight into the tar, so the header size is the size
 * actually read. pack_dir turns allocation failures anywhere in pack into an error message.
 */
#include "oci/pack.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include "core/utf8.h"
#include "oci/digest.h"
#include "oci/path_order.h"
#include "oci/tar_writer.h"
#include "oci/zstd_frame.h"
#include "platform/fd.h"
#include "platform/file_info.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace tavro::oci {

namespace {

// One directory still to be listed: its path on disk, its components from the root, and the ids
// used to stop link cycles.
struct PendingDir {
    std::string path;
    PathComponents comps;
    std::vector<platform::FileId> chain;  // this directory and its ancestors in the walk
};

// A file found by the walk; size_hint only sizes the tar buffer, and the size written comes from
// the opened file.
struct FileEntry {
    PathComponents comps;
    std::string path;
    std::uint64_t size_hint = 0;
};

// With an empty base the name stands alone, and a base already ending in "/" gets no second one:
// join("site/", "a") gives "site/a".
std::string join(const std::string& base, std::string_view name) {
    if (base.empty()) return std::string(name);
    std::string out = base;
    if (out.back() != '/') out += '/';
    out.append(name);
    return out;
}

// Lists one directory: subdirectories go on the stack, regular files (and entries whose
// metadata cannot be read, such as broken links) into `files`; other kinds are skipped.
Expected<void, std::string> list_dir(PendingDir d, std::vector<PendingDir>& stack,
                                     std::vector<FileEntry>& files) {
    // Within one directory the path order is the byte order of the names.
    auto entries = platform::list_folder(d.path);
    // A folder that cannot be listed fails the whole pack rather than leaving its files out.
    if (!entries) return Unexpected(fmt::format("reading {}: {}", d.path, entries.error().text));
    for (platform::FolderEntry& e : *entries) {
        const auto& info = e.info;
        PathComponents comps = d.comps;
        comps.push_back(e.name);
        std::string path = join(d.path, e.name);
        // Entries without metadata are kept with a hint of 0; pack stats each one again before
        // reading, so it decides their fate there.
        if (!info || info->kind == platform::FileKind::Regular) {
            files.push_back({std::move(comps), std::move(path), info ? info->size : 0});
        } else if (info->kind == platform::FileKind::Folder) {
            // Only ancestors are in the chain, so two sibling links to the same folder are both
            // walked, while a link back up the path is dropped.
            if (std::find(d.chain.begin(), d.chain.end(), info->id) != d.chain.end())
                continue;  // a link cycle
            // Each subdirectory gets its own copy of the chain, so siblings do not see each
            // other's ids.
            std::vector<platform::FileId> chain = d.chain;
            chain.push_back(info->id);
            stack.push_back({std::move(path), std::move(comps), std::move(chain)});
        }
        // Pipes, sockets and devices are never opened.
    }
    return {};
}

// Components are joined with "/" whatever the platform separator, then made valid UTF-8, as
// tar_file_header requires of names.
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
    auto got = platform::read_full(fd, dst, static_cast<std::size_t>(size));
    if (!got) return Unexpected(std::move(got).error().text);
    // read_full returned fewer bytes than the size fstat reported, so the header already written
    // would overstate the content.
    if (*got < size) return Unexpected(std::string("the file shrank while it was being packed"));
    char probe;
    // One probe byte past the expected end tells growth from an exact match; zero bytes read means
    // the file ended where the header says.
    auto n = platform::read_some(fd, &probe, 1);
    if (!n) return Unexpected(std::move(n).error().text);
    if (*n > 0) return Unexpected(std::string("the file grew while it was being packed"));
    return {};
}

Expected<Packed, std::string> pack(const std::string& dir) {
    auto root = platform::file_info(dir);
    if (!root || root->kind != platform::FileKind::Folder) {
        return Unexpected(
            fmt::format("{} is not a directory — set [static].dir to your build output", dir));
    }

    std::vector<FileEntry> files;
    std::vector<PendingDir> stack;
    // The root's own id starts the chain, so a link inside the site pointing back at the root is
    // skipped.
    stack.push_back({dir, {}, {root->id}});
    while (!stack.empty()) {
        // The stack pops the most recent folder first; the walk order does not matter because the
        // file list is sorted afterwards.
        PendingDir d = std::move(stack.back());
        stack.pop_back();
        TAVRO_TRY(list_dir(std::move(d), stack, files));
    }
    // Sorting by components makes the archive order depend only on the names, not on how the
    // platform lists folders.
    std::sort(files.begin(), files.end(),
              [](const FileEntry& a, const FileEntry& b) { return path_before(a.comps, b.comps); });

    Packed packed;
    std::vector<std::uint8_t> layer;
    {
        std::string tar;
        // Two end-of-archive blocks plus, per file, up to three header blocks and the padded
        // content: a 1000-byte file adds 1536 + 1000 + 24 = 2560.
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
            // The file may have changed since the walk, so it is looked up again; a file that can
            // no longer be stat'ed fails the pack.
            auto named = platform::file_info(f.path);
            if (!named) return Unexpected(fmt::format("stat {}: {}", f.path, named.error().text));
            // Became a pipe, socket or device since the walk.
            if (named->kind != platform::FileKind::Regular) continue;
            auto fd = platform::open_for_reading(f.path);
            if (!fd) return Unexpected(fmt::format("open {}: {}", f.path, fd.error().text));
            // Kind and size are taken from the open descriptor, so they describe the very file
            // whose bytes are read, even if the path was replaced in between.
            auto opened = platform::opened_file_info(fd->get());
            if (!opened) return Unexpected(fmt::format("stat {}: {}", f.path, opened.error().text));
            if (opened->kind != platform::FileKind::Regular) continue;
            const std::uint64_t size = opened->size;

            tar_file_header(tar, name, size);
            packed.files += 1;
            packed.uncompressed += size;
            // Content is read in place at the end of the tar, right after its header, avoiding a
            // second copy.
            std::size_t at = tar.size();
            try {
                tar.resize(at + static_cast<std::size_t>(size));
            } catch (const std::exception&) {
                return Unexpected(
                    fmt::format("packing {}: not enough memory for {} bytes", name, size));
            }
            auto read = read_exact(fd->get(), tar.data() + at, size);
            if (!read) return Unexpected(fmt::format("packing {}: {}", name, read.error()));
            // Padding to the next 512-byte boundary is required before the next header.
            tar.append(tar_padding(size), '\0');
        }
        tar_finish(tar);
        // Folders are never recorded, so a tree of empty directories also counts as empty.
        if (packed.files == 0)
            return Unexpected(fmt::format("{} contains no files — nothing to deploy", dir));

        // The tar string goes out of scope right after compression, so the uncompressed and
        // compressed copies are not both held until the function returns.
        TAVRO_TRY_ASSIGN(layer, zstd_frame(tar));
    }
    // The digest covers the compressed bytes, which is what the registry stores and the manifest
    // names.
    auto digest = sha256_digest(layer);
    if (!digest) return Unexpected("layer digest: " + digest.error());
    packed.digest = std::move(*digest);
    packed.size = layer.size();
    packed.layer = std::move(layer);
    return packed;
}

}  // namespace

// length_error is treated like bad_alloc, since it comes from a resize or reserve larger than a
// string can hold.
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
