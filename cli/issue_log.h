// The append-only record of an issuing run: one CSV line per card with the
// time, the card's number in the run, the outcome and the PSC error counter
// when the loop read it. No PSC ever goes into it.
#pragma once

#include <string>

namespace pexan::cli {

class IssueLog {
public:
    // Opens `path` for appending, creating it (with its header line) when it
    // does not exist. Throws Failure.
    explicit IssueLog(const std::string& path);
    ~IssueLog();
    IssueLog(const IssueLog&) = delete;
    IssueLog& operator=(const IssueLog&) = delete;

    // One line, written in a single write and flushed to the disk, so that a
    // crash loses at most the card being handled. Throws Failure.
    void record(const std::string& time, int card, const std::string& outcome, const std::string& error_counter);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// The current time as ISO 8601 in UTC, e.g. "2024-05-01T10:34:56Z".
std::string utc_timestamp();

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text);

}  // namespace pexan::cli
