// Runs the built pexan program as a child, either with pipes (standard
// output and error apart) or under a pseudo-terminal (both on the terminal,
// as a user sees them).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pexan::test {

struct CliRun {
    int exit_code = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
    std::string both() const { return out + err; }
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Runs `argv` (argv[0] the program's path). The child's environment is this
// process's without PEXAN_* and CH375_SIM, with `env` added or replacing. `input` is written to
// its standard input, which is then closed.
CliRun run_command(const std::vector<std::string>& argv, const EnvList& env = {}, const std::string& input = "");

// A signal sent to the child once it has run this long.
struct Interrupt {
    int signal = 0;
    std::chrono::milliseconds after{0};
};

// As run_command(), sending `interrupt` on the way.
CliRun run_interrupted(const std::vector<std::string>& argv, const EnvList& env, const Interrupt& interrupt);

// run_command() of the built pexan with these arguments.
CliRun run_pexan(const std::vector<std::string>& args, const EnvList& env = {}, const std::string& input = "");

// Under a pseudo-terminal: standard input, output and error are the
// terminal. Whenever the output so far ends with a prompt's text from
// `answers` (in order), the answer and a newline are typed.
CliRun run_pexan_on_terminal(const std::vector<std::string>& args, const EnvList& env = {},
                             const std::vector<std::pair<std::string, std::string>>& answers = {});

}  // namespace pexan::test
