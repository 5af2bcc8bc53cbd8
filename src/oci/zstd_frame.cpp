/*
 * Compresses a buffer into a single zstd frame with libzstd loaded at run time. g_zstd resolves
 * the needed entry points on its first get(), and zstd_frame reports a failed load as an error. A
 * compression context is created per call and freed by ContextGuard on every return path. Input is
 * fed through the streaming interface in 32 KiB output chunks, then the frame is flushed and
 * closed.
 */
#include "oci/zstd_frame.h"

#include <zstd.h>

#include <array>
#include <string>

#include "platform/library.h"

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
};

platform::Library<Zstd> g_zstd("libzstd.so.1", [](platform::Symbols& s, Zstd& z) {
    s("ZSTD_createCCtx", z.create);
    s("ZSTD_freeCCtx", z.free);
    s("ZSTD_CCtx_setParameter", z.set_parameter);
    s("ZSTD_CCtx_loadDictionary", z.load_dictionary);
    s("ZSTD_compressStream", z.compress_stream);
    s("ZSTD_endStream", z.end_stream);
    s("ZSTD_isError", z.is_error);
    s("ZSTD_getErrorName", z.error_name);
});

// Frees the context on every return below, including the error returns.
struct ContextGuard {
    const Zstd& z;
    ZSTD_CCtx* cctx;
    ~ContextGuard() { z.free(cctx); }
};

constexpr std::size_t kOutChunk = 32 * 1024;

}  // namespace

Expected<std::vector<std::uint8_t>, std::string> zstd_frame(std::string_view input) {
    auto loaded = g_zstd.get();
    if (!loaded) return Unexpected("zstd: " + loaded.error());
    const Zstd& z = **loaded;
    ZSTD_CCtx* cctx = z.create();
    if (!cctx) return Unexpected(std::string("zstd: cannot create a compression context"));
    ContextGuard guard{z, cctx};

    // The level is set explicitly so output does not depend on the library's default.
    std::size_t rc = z.set_parameter(cctx, ZSTD_c_compressionLevel, 9);
    if (z.is_error(rc)) return Unexpected("zstd: " + std::string(z.error_name(rc)));
    // Loading a null, empty dictionary clears any dictionary on the context, so the frame never
    // references one.
    rc = z.load_dictionary(cctx, nullptr, 0);
    if (z.is_error(rc)) return Unexpected("zstd: " + std::string(z.error_name(rc)));

    std::vector<std::uint8_t> layer;
    // Reserves a quarter of the input plus one chunk as a guess; the vector still grows if the
    // output is larger.
    layer.reserve(input.size() / 4 + kOutChunk);
    std::array<std::uint8_t, kOutChunk> chunk;

    ZSTD_inBuffer in{input.data(), input.size(), 0};
    // Each pass takes some input and may produce no output; whatever it wrote into the chunk is
    // appended before the chunk is reused.
    while (in.pos < in.size) {
        ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
        rc = z.compress_stream(cctx, &out, &in);
        if (z.is_error(rc)) return Unexpected("zstd write: " + std::string(z.error_name(rc)));
        layer.insert(layer.end(), chunk.data(), chunk.data() + out.pos);
    }
    // end_stream returns how many bytes still wait to be flushed; the loop repeats until that is 0
    // and the frame epilogue is out.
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
