#pragma once
// Packs a built static site into one reproducible layer: a tar archive of the regular
// files (no times, owners or modes recorded) compressed into one zstd frame.
#include <string>

#include "core/expected.h"
#include "oci/packed.h"

namespace tavro::oci {

// `dir` is used as given (relative to the current directory when relative). The error
// is a complete message. Symbolic links are followed; a link that leads back to a
// directory being walked is skipped; pipes, sockets and devices are skipped unopened.
Expected<Packed, std::string> pack_dir(const std::string& dir);

}  // namespace tavro::oci
