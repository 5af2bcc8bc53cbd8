/*
 * Splits a path at any platform separator and drops empty components, so "a//b/" gives {"a", "b"}
 * and "" gives nothing.
 */
#include "oci/path_order.h"

#include "platform/platform.h"

namespace tavro::oci {

PathComponents split_path(std::string_view path) {
    PathComponents out;
    std::string_view seps = platform::kPathSeparators;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(seps, start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace tavro::oci
