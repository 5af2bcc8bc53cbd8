#pragma once
// The order of a site's paths: component by component, each compared as bytes, a
// component (or a path) that is a prefix of the other first. So a/b < a-b < a.txt.
#include <string>
#include <vector>

namespace tavro::oci {

using PathComponents = std::vector<std::string>;

inline bool path_before(const PathComponents& a, const PathComponents& b) {
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    return a < b;
}

}  // namespace tavro::oci
