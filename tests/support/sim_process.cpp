/*
 * Spawns pexan-sim with its standard input and output on two pipes and reads its ready line for
 * the serial and USB sides. It then carries SimControl's send and receive over those pipes. stop()
 * ends the child and closes both ends.
 */
#include "sim_process.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pexan::test {

namespace {

// Gives the value of key in a space-separated line. In "ready pty=A usb=B", key "pty" finds "
// pty=", skips the key plus two characters and returns "A". The last value runs to the end of the
// line, and a missing key gives an empty string.
std::string field(const std::string& line, const std::string& key) {
    const auto at = line.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args) {
    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps the child from inheriting the pipe ends, and the dup2 copies onto 0 and
    // 1 do not carry that flag.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    // A test that dies closes the control pipe, and the simulator goes too.
    std::vector<std::string> argv_s{PEXAN_SIM_PATH, "--exit-on-eof"};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, PEXAN_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    // The parent has closed the child's ends, so closing to_child_ gives the simulator end of
    // file, and its exit makes read() return zero on from_child_.
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " PEXAN_SIM_PATH);
    }
    // Waits up to ten seconds for a line starting with "ready". Anything else, including the
    // time-out error line, stops the child and throws.
    const std::string ready = read_line(10000);
    if (ready.rfind("ready", 0) != 0) {
        stop();
        throw std::runtime_error("simulator did not get ready: " + ready);
    }
    pty_ = field(ready, "pty");
    usb_ = field(ready, "usb");
}

SimProcess::~SimProcess() { stop(); }

// Each handle is reset to -1, so a second call, such as the destructor's after an explicit stop(),
// does nothing.
void SimProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (to_child_ >= 0) ::close(to_child_);
    if (from_child_ >= 0) ::close(from_child_);
    to_child_ = from_child_ = -1;
}

bool SimProcess::receive(std::string& into, int timeout_ms) {
    pollfd p{from_child_, POLLIN, 0};
    // No data within timeout_ms is not a failure. A read of zero bytes means the simulator closed
    // its output.
    if (::poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = ::read(from_child_, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool SimProcess::send(const std::string& text) {
    return ::write(to_child_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::vector<std::string> SimProcess::requests() {
    std::istringstream in(ok("history"));
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::vector<unsigned char> SimProcess::card_image() {
    const std::string reply = command("snapshot");
    if (reply.rfind("ok ", 0) != 0) return {};
    return from_hex(reply.substr(3));
}

std::string to_hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::vector<unsigned char> from_hex(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::vector<unsigned char> out;
    // Spaces are dropped first and letters of either case are read, so "a5 0F" gives {0xA5, 0x0F}.
    // An odd last digit is ignored.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(value(digits[i]) * 16 + value(digits[i + 1])));
    return out;
}

}  // namespace pexan::test
