// How commands fail: a Failure ends the command with exit code 1, a
// UsageError with exit code 2. Both carry a whole sentence for the user.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pexan::cli {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& sentence) : std::runtime_error(sentence) {}
};

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& sentence) : std::runtime_error(sentence) {}
};

// What the failing call was doing; the library folds several causes into
// one code per kind of call, so the same code reads differently.
enum class Doing {
    Reader,     // a reader command: the code is a link code or a reader status
    Open,       // opening the port or the USB device
    CardRead,
    CardWrite,
    CardTest,
    Psc,        // presenting a PSC
    BaudSearch,
};

// The failure in words, with the library's code in brackets, for example
// "the reader stopped answering mid-answer [-7]" or
// "the reader answered status 249 (no card)".
std::string describe(int32_t code, Doing doing);

// Throws Failure("<what> failed: <describe(code)>").
[[noreturn]] void fail(const std::string& what, int32_t code, Doing doing);

// As fail() for an open, with the library's kept reason when it gave one.
// On USB the reason says it all ("no USB reader found (looked for ...)"),
// so it stands in for the port words.
[[noreturn]] void fail_open(const std::string& what, int32_t code, bool usb = false);

}  // namespace pexan::cli
