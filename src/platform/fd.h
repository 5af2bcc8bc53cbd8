#pragma once
// Open descriptors: their one owner, Fd, and every read and write of a descriptor made
// outside this folder. Each read and write is retried when a signal interrupts it, so no
// caller ever sees EINTR.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "core/expected.h"
#include "platform/sys_error.h"

namespace tavro::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

// A file descriptor with one owner, closed when the owner goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }

    // Closes the held descriptor, if any, and holds `fd` instead. errno is kept, so an
    // error read just before is still the one reported.
    void reset(int fd = -1) noexcept;

    // Closes now and reports: 0, or the errno of a failed close (where a written file's
    // last error can show). The descriptor is given up either way.
    int close() noexcept;

  private:
    int fd_ = -1;
};

// The functions below work on any open descriptor: one an Fd holds (`fd.get()`) or a
// standard stream the process was given.

// One read of at most `size` bytes into `buf`: the count read, 0 at the end of input.
Expected<std::size_t, SysError> read_some(int fd, char* buf, std::size_t size);

// Reads into `buf` until it holds `size` bytes or the input ends: the count read, short of
// `size` only at the end of input.
Expected<std::size_t, SysError> read_full(int fd, char* buf, std::size_t size);

// Writes all of `bytes`.
Expected<void, SysError> write_all(int fd, std::string_view bytes);

// True when nothing written to `fd` can reach a reader any more: a pipe whose reading end
// has been closed, a socket whose peer has gone, a terminal that hung up, or a descriptor
// that is not open. It asks without writing and without waiting, so a loop that has
// nothing to write still learns that nobody listens. A file, a terminal, or a pipe still
// open for reading (however full) give false.
bool reader_gone(int fd);

// What `fd` gives until its end, at most `max_bytes`. More than that is an error,
// "{what} too large (more than N bytes)" with EFBIG; a read error is the system's. Nothing
// beyond `max_bytes` + 1 is ever read, so memory stays bounded whatever the source.
Expected<std::string, SysError> read_all(int fd, std::size_t max_bytes, const char* what);

}  // namespace tavro::platform
