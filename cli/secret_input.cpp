/*
 * Reads a secret from a file, the command line, the environment or a terminal prompt without echo,
 * and converts its hex text to exactly the kind's byte length. Every intermediate copy is zeroed
 * through wipe. get_secret picks the source and refuses more than one; require_secret adds a
 * failure when nothing was given. While echo is off, file-scope state keeps the terminal settings
 * so that a SIGINT or SIGTERM handler can restore them. Secret owns the bytes, wipes them on
 * destruction and move-assignment, and leaves a moved-from object empty.
 */
#include "secret_input.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "failures.h"
#include "hex_text.h"

namespace pexan::cli {

namespace {

// At most this many bytes of a secret file are read; anything past them is never seen, so a longer
// first line is cut there.
constexpr std::size_t kLongestSecretFile = 256;

// The terminal's settings while echo is off, so that an interrupt puts
// them back before the program ends.
termios g_saved_terminal{};
// Set just before echo goes off and cleared once it is back on; the handler restores the terminal
// only while it is set.
volatile std::sig_atomic_t g_echo_off = 0;

// Restores the terminal, reinstates the default action and raises the signal again, so the program
// still ends as that signal would end it.
void restore_and_die(int signal_number) {
    if (g_echo_off) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// Takes its argument by value and wipes it, returning only the part between the first and last
// non-blank characters; an all-blank text gives an empty string.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        wipe(text);
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string out = text.substr(first, last - first + 1);
    wipe(text);
    return out;
}

std::string read_secret_file(const std::string& path, const SecretKind& kind) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure("opening the " + kind.what + " file " + path + " failed: " + std::strerror(errno));
    struct stat info {};
    // Group or world read permission only draws a warning; the file is still read, and a failing
    // fstat skips the check.
    if (::fstat(fd, &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)) != 0)
        std::fprintf(stderr, "pexan: warning: the %s file %s is readable by other users (chmod 600 it)\n",
                     kind.what.c_str(), path.c_str());
    std::string text(kLongestSecretFile, '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n < 0) {
        wipe(text);
        throw Failure("reading the " + kind.what + " file " + path + " failed: " + std::strerror(errno));
    }
    text.resize(static_cast<std::size_t>(n));
    // Only the first line counts.
    const auto newline = text.find('\n');
    if (newline != std::string::npos) text.resize(newline);
    return trimmed(std::move(text));
}

std::string prompt_without_echo(const std::string& question) {
    termios saved{};
    // When standard input is not a terminal, a line is still read, but echo and the signal
    // handlers are left alone.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    struct sigaction restore {}, old_int {}, old_term {};
    if (terminal) {
        g_saved_terminal = saved;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline, so output after the answer starts on its own line.
        quiet.c_lflag |= ECHONL;
        restore.sa_handler = restore_and_die;
        ::sigaction(SIGINT, &restore, &old_int);
        ::sigaction(SIGTERM, &restore, &old_term);
        g_echo_off = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // Asked only once echo is off, so that nothing typed after the question
    // is flushed or shown.
    std::fprintf(stderr, "%s: ", question.c_str());
    std::fflush(stderr);
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // A read interrupted by a signal is retried; end of input or an error ends the line as it
        // stands.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        line += c;
    }
    c = 0;
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        g_echo_off = 0;
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGTERM, &old_term, nullptr);
    }
    return trimmed(std::move(line));
}

Secret convert(std::string text, const SecretKind& kind, const std::string& source) {
    auto bytes = parse_hex(text);
    // For a 6-byte kind exactly 12 hex digits are needed, so both the decoded byte count and the
    // text length must match; both copies are wiped before the error.
    const bool fits = bytes && bytes->size() == kind.bytes && text.size() == 2 * kind.bytes;
    wipe(text);
    if (!fits) {
        if (bytes) wipe(*bytes);
        throw UsageError("the " + kind.what + " from " + source + " is not " + std::to_string(2 * kind.bytes) +
                         " hex digits");
    }
    return Secret(std::move(*bytes));
}

}  // namespace

Secret::~Secret() { wipe(bytes_); }

Secret::Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        wipe(bytes_);
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

std::string Secret::hex() const { return to_hex(bytes_); }

void wipe(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

void wipe(std::vector<uint8_t>& bytes) {
    volatile uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
    bytes.clear();
}

std::optional<Secret> get_secret(const SecretOptions& options, const SecretKind& kind, bool prompt_when_missing,
                                 bool confirm) {
    // Counts the sources the user named; the environment is not counted, so it applies only when
    // none of them is given.
    const int given = (options.file.empty() ? 0 : 1) + (options.text.empty() ? 0 : 1) + (options.ask ? 1 : 0);
    if (given > 1) throw UsageError("give the " + kind.what + " one way only");
    if (!options.file.empty()) return convert(read_secret_file(options.file, kind), kind, "the file " + options.file);
    if (!options.text.empty()) {
        std::fprintf(stderr,
                     "pexan: warning: %s on the command line is visible to other users in the process list; "
                     "prefer a file, %s or the prompt\n",
                     kind.text_option.c_str(), kind.env.c_str());
        return convert(options.text, kind, kind.text_option);
    }
    if (!options.ask) {
        // With ask set, the environment is skipped and the prompt is used even when the variable
        // is set; an empty value counts as unset.
        if (const char* value = std::getenv(kind.env.c_str()); value && *value)
            return convert(value, kind, kind.env);
    }
    if (!options.ask && !prompt_when_missing) return std::nullopt;
    if (::isatty(STDIN_FILENO) != 1)
        throw UsageError("no " + kind.what + " given: use a file, " + kind.env + " or " + kind.text_option +
                         " (there is no terminal to ask on)");
    std::string first = prompt_without_echo(kind.what);
    // On a mismatch both entries are wiped before the error is thrown.
    if (confirm) {
        std::string again = prompt_without_echo(kind.what + " again");
        const bool same = first == again;
        wipe(again);
        if (!same) {
            wipe(first);
            throw UsageError("the two entries of the " + kind.what + " differ");
        }
    }
    return convert(std::move(first), kind, "the prompt");
}

Secret require_secret(const SecretOptions& options, const SecretKind& kind, bool confirm) {
    auto secret = get_secret(options, kind, true, confirm);
    if (!secret) throw UsageError("no " + kind.what + " given");
    return std::move(*secret);
}

}  // namespace pexan::cli
