#pragma once
// How much the program reads of each outside input before it calls the input too
// large. Each bound is far above anything a real input holds, and low enough that
// reading and parsing what it admits stays within the memory of a small machine.
#include <cstddef>

namespace tavro::platform {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// A hand-written manifest of a few dozen lines; the TOML reader needs several times
// the text in memory.
inline constexpr std::size_t kAppTomlMaxBytes = 1 * kMiB;
// Four strings: an API base, an account id and two tokens of a few KiB at most.
inline constexpr std::size_t kCredentialsMaxBytes = 1 * kMiB;
// One project name.
inline constexpr std::size_t kContextMaxBytes = 1 * kMiB;
// Docker's and Podman's config.json: logins for many registries, identity tokens and
// other tools' settings.
inline constexpr std::size_t kDockerConfigMaxBytes = 16 * kMiB;
// The .env text that `secrets import` reads on stdin: a platform secret holds far less.
inline constexpr std::size_t kDotenvStdinMaxBytes = 16 * kMiB;
// What a credential tool sends a helper on stdin: one registry address.
inline constexpr std::size_t kHelperStdinMaxBytes = 64 * 1024;

// Replies of a few fields: a session refresh, a registry token, the registry's answers
// to an upload, the published version and checksum texts.
inline constexpr std::size_t kSmallReplyMaxBytes = 1 * kMiB;
// Replies that grow with the account: API lists, log pages, a downloaded build. A long
// list or a large page is legitimate; a reply that never ends is not.
inline constexpr std::size_t kLargeReplyMaxBytes = 256 * kMiB;

}  // namespace tavro::platform
