#pragma once
// Temporary folders and the files tests write and read back.
#include <optional>
#include <string>
#include <vector>

namespace tavro::test {

// A fresh folder under /tmp, removed recursively by the destructor.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};

// Files. write_file creates missing folders; read_file gives nothing unless `path` is a
// readable regular file.
void write_file(const std::string& path, const std::string& content, unsigned mode = 0644);
std::optional<std::string> read_file(const std::string& path);
bool file_exists(const std::string& path);
unsigned file_mode(const std::string& path);  // permission bits, 0 when missing
// An executable script (mode 0755); `body` follows "#!/bin/sh\n".
void write_script(const std::string& path, const std::string& body);
// The names in a folder (not its path), sorted; empty when it cannot be read.
std::vector<std::string> folder_names(const std::string& path);

}  // namespace tavro::test
