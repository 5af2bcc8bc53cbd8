#include "oci/zstd_frame.h"

#include <zstd.h>

#include <array>

namespace tavro::oci {

namespace {

struct ContextGuard {
    ZSTD_CCtx* cctx;
    ~ContextGuard() { ZSTD_freeCCtx(cctx); }
};

constexpr std::size_t kOutChunk = 32 * 1024;

}  // namespace

Expected<std::vector<std::uint8_t>, std::string> zstd_frame(std::string_view input) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (!cctx) return Unexpected(std::string("zstd: cannot create a compression context"));
    ContextGuard guard{cctx};

    std::size_t rc = ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 9);
    if (ZSTD_isError(rc)) return Unexpected("zstd: " + std::string(ZSTD_getErrorName(rc)));
    rc = ZSTD_CCtx_loadDictionary(cctx, nullptr, 0);
    if (ZSTD_isError(rc)) return Unexpected("zstd: " + std::string(ZSTD_getErrorName(rc)));

    std::vector<std::uint8_t> layer;
    layer.reserve(input.size() / 4 + kOutChunk);
    std::array<std::uint8_t, kOutChunk> chunk;

    ZSTD_inBuffer in{input.data(), input.size(), 0};
    while (in.pos < in.size) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        rc = ZSTD_compressStream(cctx, &out, &in);
        if (ZSTD_isError(rc)) return Unexpected("zstd write: " + std::string(ZSTD_getErrorName(rc)));
        layer.insert(layer.end(), chunk.data(), chunk.data() + out.pos);
    }
    for (;;) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        rc = ZSTD_endStream(cctx, &out);
        if (ZSTD_isError(rc)) return Unexpected("zstd finish: " + std::string(ZSTD_getErrorName(rc)));
        layer.insert(layer.end(), chunk.data(), chunk.data() + out.pos);
        if (rc == 0) break;
    }
    return layer;
}

}  // namespace tavro::oci
