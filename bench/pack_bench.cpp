// Packs one directory the way the static-site step of `deploy` does and prints the
// counts; timed from outside by bench/pack_bench.py.
#include <cstdio>

#include "oci/pack.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pack_bench DIR\n");
        return 2;
    }
    auto packed = tavro::oci::pack_dir(argv[1]);
    if (!packed) {
        std::fprintf(stderr, "%s\n", packed.error().c_str());
        return 1;
    }
    std::printf("%zu files, %llu bytes, %llu compressed, %s\n", packed->files,
                static_cast<unsigned long long>(packed->uncompressed),
                static_cast<unsigned long long>(packed->size), packed->digest.c_str());
    return 0;
}
