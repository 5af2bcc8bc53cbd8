// Temporary folders and files.
#include "harness/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavro::test {

namespace fs = std::filesystem;

// mkdtemp replaces the XXXXXX in tmpl in place and creates the folder, so path is read from the
// modified buffer.
TempDir::TempDir() {
    char tmpl[] = "/tmp/tavro-test-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

// The error_code overload is used, so a failed removal is ignored and nothing is thrown from the
// destructor.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// The stream is closed at the end of its block before chmod, and chmod then sets `mode` on new and
// existing files alike, whatever the umask gave at creation.
void write_file(const std::string& path, const std::string& content, unsigned mode) {
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        if (!f) throw std::runtime_error("cannot write " + path);
        f << content;
    }
    ::chmod(path.c_str(), mode);
}

std::optional<std::string> read_file(const std::string& path) {
    std::error_code ec;
    // is_regular_file follows symbolic links, so a link to a regular file is read and a folder
    // gives nothing.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// stat follows links; the mask keeps permission, setuid, setgid and sticky bits, so a mode of
// 0100755 gives 0755.
unsigned file_mode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body, 0755);
}

std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error while iterating ends the loop, and the names gathered so far are still sorted and
    // returned.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tavro::test
