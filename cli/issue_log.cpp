/*
 * Keeps the issuing run's CSV record on disk. The constructor opens or creates the file in append
 * mode, refuses anything but a regular file, and writes the header only into an empty file. record
 * builds each line from csv_field-quoted texts and hands it to write_line, which pushes it out in
 * as many writes as needed and then calls fsync. utc_timestamp supplies the time column. Every
 * failure throws Failure, naming the path and the system error.
 */
#include "issue_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failures.h"

namespace pexan::cli {

namespace {

constexpr const char* kHeader = "time,card,outcome,error_counter\n";

// Loops because write may take only part of the text. EINTR retries, while a zero or negative
// result gives up. Returns true only when every byte was written and fsync succeeded.
bool write_line(int fd, const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

}  // namespace

// Uses gmtime_r so the result is UTC whatever the local time zone; the formatted text is 20
// characters, well inside the buffer.
std::string utc_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Text with no comma, quote, CR or LF passes through unchanged. Otherwise the field is wrapped in
// quotes with each inner quote doubled; for example, a"b becomes "a""b".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

IssueLog::IssueLog(const std::string& path) : path_(path) {
    // O_APPEND: every line lands at the end, whoever else appends.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw Failure("opening the record " + path + " failed: " + std::strerror(errno));
    struct stat info {};
    // Checked right after opening, so a directory, device or pipe at the path is refused before
    // any line is written.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw Failure("the record " + path + " is not a regular file");
    }
    // A size of zero means a new or empty file, so the header goes in once and later runs that
    // append to the same file never repeat it.
    if (info.st_size == 0 && !write_line(fd_, kHeader)) {
        // errno is saved before close, which could otherwise overwrite it in the message.
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw Failure("writing the record " + path + " failed: " + std::strerror(error));
    }
}

IssueLog::~IssueLog() {
    if (fd_ >= 0) ::close(fd_);
}

void IssueLog::record(const std::string& time, int card, const std::string& outcome, const std::string& error_counter) {
    const std::string line =
        csv_field(time) + "," + std::to_string(card) + "," + csv_field(outcome) + "," + csv_field(error_counter) + "\n";
    if (!write_line(fd_, line)) throw Failure("writing the record " + path_ + " failed: " + std::strerror(errno));
}

}  // namespace pexan::cli
