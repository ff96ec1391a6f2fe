/*
 * Reads a whole file or standard input into memory under a byte cap, and writes bytes to standard
 * output, directly to a path that exists and is not a regular file, or otherwise through a
 * temporary file that is synced and renamed over the target. Each failure throws Failure naming
 * the action, the path and the system's reason; write_all serves both direct paths and the
 * temporary file.
 */
#include "byte_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failures.h"

namespace pexan::cli {

namespace {

[[noreturn]] void fail_file(const std::string& doing, const std::string& path, int error) {
    throw Failure(doing + " " + path + " failed: " + std::strerror(error));
}

// Retries after EINTR and continues after partial writes; any other error or a write of zero bytes
// returns false, leaving errno for the caller to report.
bool write_all(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> read_file(const std::string& path, std::size_t limit) {
    // "-" reads standard input, which this function never closes.
    const bool stdin_wanted = path == "-";
    const int fd = stdin_wanted ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail_file("opening", path, errno);
    std::vector<uint8_t> out;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            if (!stdin_wanted) ::close(fd);
            fail_file("reading", path, error);
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
        // The cap is checked after each chunk, so exactly limit bytes are accepted and one more
        // byte fails.
        if (out.size() > limit) {
            if (!stdin_wanted) ::close(fd);
            throw Failure(path + " holds more than " + std::to_string(limit) + " bytes");
        }
    }
    if (!stdin_wanted) ::close(fd);
    return out;
}

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
    if (path == "-") {
        if (!write_all(STDOUT_FILENO, bytes)) fail_file("writing", "standard output", errno);
        return;
    }
    // A device or a pipe (/dev/null, a FIFO) is written as it is.
    struct stat info {};
    // A stat failure, such as a path that does not exist yet, falls through to the temporary-file
    // path, which creates the file.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) fail_file("opening", path, errno);
        const bool written = write_all(fd, bytes);
        // errno is kept before close, which may change it.
        const int error = errno;
        ::close(fd);
        if (!written) fail_file("writing", path, error);
        return;
    }
    // For example "out.bin.part-1234"; O_EXCL makes the open fail instead of reusing a file of
    // that name.
    const std::string temporary = path + ".part-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail_file("creating", temporary, errno);
    // The fsync comes before the rename, so the bytes are on disk before the path names them; on
    // failure the temporary file is removed.
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail_file("writing", temporary, error);
    }
    ::close(fd);
    // The rename replaces path in one step; when it fails, the temporary file is removed and path
    // keeps its old content.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail_file("renaming the output to", path, error);
    }
}

}  // namespace pexan::cli
