// Runs a fuzz target over saved inputs without libFuzzer, so that the test builds replay
// them: replay FOLDER_OR_FILE... calls LLVMFuzzerTestOneInput once per file (the files of
// a folder in name order). A path that does not exist holds no inputs. A failing input
// ends the process (a crash, a sanitizer report or a failed check), after its name was
// printed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool read_file(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int a = 1; a < argc; ++a) {
        const fs::path root = argv[a];
        std::error_code ec;
        if (fs::is_regular_file(root, ec)) {
            inputs.push_back(root);
            continue;
        }
        if (!fs::is_directory(root, ec)) continue;
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(root, ec)) {
            if (entry.is_regular_file(ec)) found.push_back(entry.path());
        }
        if (ec) {
            std::fprintf(stderr, "cannot list %s: %s\n", root.c_str(), ec.message().c_str());
            return 1;
        }
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }

    for (const fs::path& path : inputs) {
        std::string bytes;
        if (!read_file(path, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::fprintf(stderr, "input %s (%zu bytes)\n", path.c_str(), bytes.size());
        std::fflush(stderr);
        // An exact-size copy, so that the address sanitizer sees a read past the end.
        std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
