// The command-line parser: the input split at NUL bytes is the argument list after the
// program name. Any words must end in a command or in one complete message, never in a
// crash, a hang or a message out of proportion to the words.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/parse.h"
#include "core/number.h"
#include "core/utf8.h"
#include "fuzz_check.h"

namespace {

// The longest help text is a few KiB; a message quotes a word at most a few times.
constexpr std::size_t kFixedText = 64 * 1024;
constexpr std::size_t kPerInputByte = 8;

void check_numbers(const std::string& word) {
    if (auto i = tavro::parse_i64(word)) {
        auto back = tavro::parse_i64(fmt::format("{}", *i));
        FUZZ_CHECK(back && *back == *i);
    }
    if (auto u = tavro::parse_u64(word)) {
        auto back = tavro::parse_u64(fmt::format("{}", *u));
        FUZZ_CHECK(back && *back == *u);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"tavro"};
    for (std::size_t pos = 0; pos <= input.size();) {
        std::size_t end = input.find('\0', pos);
        if (end == std::string_view::npos) end = input.size();
        args.emplace_back(input.substr(pos, end - pos));
        pos = end + 1;
    }
    if (input.empty()) args.pop_back();
    check_numbers(args.back());

    const tavro::cli::ParseOutcome outcome = tavro::cli::parse_args(args);
    if (const auto* exit = std::get_if<tavro::cli::ParseExit>(&outcome)) {
        FUZZ_CHECK(exit->code == 0 || exit->code == 2);
        FUZZ_CHECK(exit->to_stderr == (exit->code == 2));
        FUZZ_CHECK(!exit->text.empty() && exit->text.back() == '\n');
        FUZZ_CHECK(tavro::valid_utf8(exit->text));
        FUZZ_CHECK(exit->text.size() <= kFixedText + kPerInputByte * size);
    }
    return 0;
}
