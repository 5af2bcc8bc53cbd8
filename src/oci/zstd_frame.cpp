#include "oci/zstd_frame.h"

#include <zstd.h>

#include <array>
#include <mutex>
#include <string>

#include "core/shared_lib.h"

namespace tavro::oci {

namespace {

// libzstd's entry points, loaded on the first static-site deploy.
struct Zstd {
    decltype(&ZSTD_createCCtx) create = nullptr;
    decltype(&ZSTD_freeCCtx) free = nullptr;
    decltype(&ZSTD_CCtx_setParameter) set_parameter = nullptr;
    decltype(&ZSTD_CCtx_loadDictionary) load_dictionary = nullptr;
    decltype(&ZSTD_compressStream) compress_stream = nullptr;
    decltype(&ZSTD_endStream) end_stream = nullptr;
    decltype(&ZSTD_isError) is_error = nullptr;
    decltype(&ZSTD_getErrorName) error_name = nullptr;
    std::string error;
};

const Zstd& zstd() {
    static Zstd z;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = load_library("libzstd.so.1", &z.error);
        if (!lib) return;
        bool ok = load_symbol(lib, "ZSTD_createCCtx", z.create) &&
                  load_symbol(lib, "ZSTD_freeCCtx", z.free) &&
                  load_symbol(lib, "ZSTD_CCtx_setParameter", z.set_parameter) &&
                  load_symbol(lib, "ZSTD_CCtx_loadDictionary", z.load_dictionary) &&
                  load_symbol(lib, "ZSTD_compressStream", z.compress_stream) &&
                  load_symbol(lib, "ZSTD_endStream", z.end_stream) &&
                  load_symbol(lib, "ZSTD_isError", z.is_error) &&
                  load_symbol(lib, "ZSTD_getErrorName", z.error_name);
        if (!ok) {
            z.create = nullptr;
            z.error = "cannot load libzstd.so.1: missing symbols";
        }
    });
    return z;
}

struct ContextGuard {
    const Zstd& z;
    ZSTD_CCtx* cctx;
    ~ContextGuard() { z.free(cctx); }
};

constexpr std::size_t kOutChunk = 32 * 1024;

}  // namespace

Expected<std::vector<std::uint8_t>, std::string> zstd_frame(std::string_view input) {
    const Zstd& z = zstd();
    if (!z.create) return Unexpected("zstd: " + z.error);
    ZSTD_CCtx* cctx = z.create();
    if (!cctx) return Unexpected(std::string("zstd: cannot create a compression context"));
    ContextGuard guard{z, cctx};

    std::size_t rc = z.set_parameter(cctx, ZSTD_c_compressionLevel, 9);
    if (z.is_error(rc)) return Unexpected("zstd: " + std::string(z.error_name(rc)));
    rc = z.load_dictionary(cctx, nullptr, 0);
    if (z.is_error(rc)) return Unexpected("zstd: " + std::string(z.error_name(rc)));

    std::vector<std::uint8_t> layer;
    layer.reserve(input.size() / 4 + kOutChunk);
    std::array<std::uint8_t, kOutChunk> chunk;

    ZSTD_inBuffer in{input.data(), input.size(), 0};
    while (in.pos < in.size) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        rc = z.compress_stream(cctx, &out, &in);
        if (z.is_error(rc)) return Unexpected("zstd write: " + std::string(z.error_name(rc)));
        layer.insert(layer.end(), chunk.data(), chunk.data() + out.pos);
    }
    for (;;) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        rc = z.end_stream(cctx, &out);
        if (z.is_error(rc)) return Unexpected("zstd finish: " + std::string(z.error_name(rc)));
        layer.insert(layer.end(), chunk.data(), chunk.data() + out.pos);
        if (rc == 0) break;
    }
    return layer;
}

}  // namespace tavro::oci
