/*
 * A TempDir is made with mkdtemp and removed with all its contents when it goes out of scope. It
 * cannot be copied, so only one object ever deletes it. The other functions are independent,
 * stateless inline helpers over the standard library, zstd and popen.
 */
#pragma once
// Small file-system and zstd helpers shared by the site-packing and registry tests.
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavro::testutil {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp rewrites the trailing X's in place, hence data() on a mutable copy.
        std::string tmpl = (fs::temp_directory_path() / "tavro-oci-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload means a failed removal cannot throw from the destructor.
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string str() const { return path.string(); }
};

inline void write_file(const fs::path& p, const std::string& content) {
    // Creates missing parent folders first, so nested names such as "a/b.txt" can be written
    // directly.
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Decodes every frame of `bytes` (streaming, so frames without a content size work).
inline std::string zstd_decode(const std::vector<std::uint8_t>& bytes) {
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
        // Leaves the loop once a frame has ended, the call produced no output and all input is
        // consumed.
        if (rc == 0 && o.pos == 0 && in.pos == in.size) break;
    }
    for (;;) {  // drain what is still buffered
        ZSTD_outBuffer o{buf.data(), buf.size(), 0};
        ZSTD_inBuffer none{nullptr, 0, 0};
        std::size_t rc = ZSTD_decompressStream(d, &o, &none);
        out.append(buf.data(), o.pos);
        // Stops once a call yields no output or reports an error.
        if (ZSTD_isError(rc) || o.pos == 0) break;
    }
    ZSTD_freeDCtx(d);
    return out;
}

// Runs a shell command line; returns its exit status and fills `output` with stdout.
inline int run(const std::string& command, std::string* output = nullptr) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    int status = ::pclose(p);
    if (output) *output = text;
    // Returns -1 when popen fails or the command did not exit normally, for example when a signal
    // killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            // Closes the quote, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace tavro::testutil
