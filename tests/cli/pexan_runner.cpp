/*
 * Starts the built pexan, or any command, as a child process and collects what it prints and its
 * exit code, in one of two ways. run_pexan, run_command and run_interrupted all go through
 * run_with. run_with spawns the child with three pipes and writes the input in one go. It then
 * polls standard output and error until both close, sending the optional signal on the way and
 * killing the child at the overall deadline. run_pexan_on_terminal forks under a pseudo-terminal
 * instead and types each answer once the output ends with its prompt. Both paths build the child's
 * environment with child_environment and reap the child through wait_exit.
 */
#include "pexan_runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pexan::test {

namespace {

// Upper bound on any single run. Past it the child gets SIGKILL and whatever was read so far is
// returned.
constexpr auto kLongestRun = std::chrono::seconds(180);

// Copies this process's environment without any PEXAN_* or CH375_SIM entry, so such settings from
// the calling shell never reach the child. It also drops each entry whose name `env` supplies,
// then appends `env` in its given order.
std::vector<std::string> child_environment(const EnvList& env) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("PEXAN_", 0) == 0 || entry.rfind("CH375_SIM=", 0) == 0) continue;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& given : env) replaced = replaced || given.first == name;
        if (!replaced) out.push_back(entry);
    }
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// Builds a null-terminated array of pointers into `strings`. The array is valid only while
// `strings` is neither resized nor destroyed.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Retries waitpid when a signal interrupts it. A child ended by a signal gives -1, the same as
// CliRun's default.
int wait_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CliRun run_with(const std::vector<std::string>& argv_s, const EnvList& env, const std::string& input,
                const Interrupt& interrupt);

}  // namespace

CliRun run_pexan(const std::vector<std::string>& args, const EnvList& env, const std::string& input) {
    std::vector<std::string> argv{PEXAN_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv, env, input);
}

CliRun run_command(const std::vector<std::string>& argv_s, const EnvList& env, const std::string& input) {
    return run_with(argv_s, env, input, Interrupt{});
}

CliRun run_interrupted(const std::vector<std::string>& argv, const EnvList& env, const Interrupt& interrupt) {
    return run_with(argv, env, "", interrupt);
}

namespace {

CliRun run_with(const std::vector<std::string>& argv_s, const EnvList& env, const std::string& input,
                const Interrupt& interrupt) {
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 actions give the child
    // copies on 0, 1 and 2 that do not carry the flag.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argv_copy = argv_s;
    std::vector<std::string> env_s = child_environment(env);
    auto argv = pointers(argv_copy);
    auto envp = pointers(env_s);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv_copy[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    // After the spawn the parent closes the child's pipe ends before any throw, so the read ends
    // see EOF once the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + argv_copy[0]);
    // All the input is written in one call before any output is read. Closing the write end
    // afterwards gives the child EOF on standard input.
    if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);

    CliRun run;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + kLongestRun;
    // With no signal asked for, the interrupt counts as already sent.
    bool interrupted = interrupt.signal == 0;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    while (open_count > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (!interrupted && std::chrono::steady_clock::now() - started >= interrupt.after) {
            ::kill(pid, interrupt.signal);
            interrupted = true;
        }
        // The 50 ms timeout means the deadline and the interrupt time are checked at least that
        // often. An EINTR is treated as an empty round.
        if (::poll(fds, 2, 50) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is handled too, so a closed pipe reads 0 and is retired; a read error
            // retires it the same way.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    // After a deadline kill or a poll error, any ends still open are closed here before the child
    // is reaped.
    for (auto& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    run.exit_code = wait_exit(pid);
    return run;
}

}  // namespace

CliRun run_pexan_on_terminal(const std::vector<std::string>& args, const EnvList& env,
                             const std::vector<std::pair<std::string, std::string>>& answers) {
    std::vector<std::string> argv_s{PEXAN_CLI_PATH};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = child_environment(env);
    // argv and the environment are built before the fork, so the child only has to call execve and
    // _exit.
    auto argv = pointers(argv_s);
    auto envp = pointers(env_s);
    // The terminal is 24 rows by 100 columns.
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    // In the child, execve replaces the process with pexan; if that fails, the child exits with
    // 127.
    if (pid == 0) {
        ::execve(PEXAN_CLI_PATH, argv.data(), envp.data());
        ::_exit(127);
    }
    CliRun run;
    std::size_t next_answer = 0;
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{master, POLLIN, 0};
        // One-second poll; a timeout or an interrupted poll only loops back to the deadline check.
        if (::poll(&p, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed the terminal
        run.out.append(buffer, static_cast<std::size_t>(n));
        // Answers go strictly in order: only the next prompt is looked for, and only at the end of
        // everything read so far. A prompt split across reads matches once its last part arrives,
        // but one followed by more text in the same read does not match.
        if (next_answer < answers.size()) {
            const std::string& prompt = answers[next_answer].first;
            if (run.out.size() >= prompt.size() &&
                run.out.compare(run.out.size() - prompt.size(), prompt.size(), prompt) == 0) {
                const std::string line = answers[next_answer].second + "\n";
                (void)!::write(master, line.data(), line.size());
                ++next_answer;
            }
        }
    }
    ::close(master);
    // Both streams share the terminal, so everything is in run.out and run.err stays empty.
    run.exit_code = wait_exit(pid);
    return run;
}

}  // namespace pexan::test
