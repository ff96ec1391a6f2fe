// What every subcommand shares: the global options and the action chosen
// on the command line, run once parsing is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "port_spec.h"
#include "secret_input.h"

namespace pexan::cli {

struct Context {
    std::string port;          // --port
    std::string baud = "9600"; // --baud
    std::function<void()> action;

    // --port parsed; UsageError when it was not given.
    PortSpec port_spec() const;
    // --baud checked.
    int32_t baud_rate() const;
};

// Makes `fn` the command's action when `command` is chosen.
void on_run(CLI::App* command, Context& context, std::function<void()> fn);

// --psc-file, --psc and --ask-psc (with `prefix` "new-": --new-psc-file ...)
// for the secret `what`, which may also come from the variable `env`.
void add_secret_options(CLI::App* command, SecretOptions& options, const std::string& prefix,
                        const std::string& what, const std::string& env);

// The help's closing lines of a command that talks to the reader: where
// the reader comes from, `notes` when given, and an example.
void reader_command_help(CLI::App* command, const std::string& example, const std::string& notes = "");

// --json.
void add_json_flag(CLI::App* command, bool& json);

// Writes a line to standard output.
void print_line(const std::string& line);

// Standard kinds of secret.
SecretKind psc_kind(int bytes);
SecretKind new_psc_kind(int bytes);

}  // namespace pexan::cli
