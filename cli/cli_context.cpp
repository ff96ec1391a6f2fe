/*
 * Implements the checks on Context's --port and --baud, and the helpers that subcommands use to
 * register their action, secret options, help footer and --json flag.
 */
#include "cli_context.h"

#include <cstdio>

#include "failures.h"
#include "numbers.h"

namespace pexan::cli {

PortSpec Context::port_spec() const {
    // An empty --port is a usage error; any other text is left to parse_port.
    if (port.empty())
        throw UsageError("this command talks to the reader: give --port PATH, --port COM<n> or --port usb "
                         "(or set PEXAN_PORT)");
    return parse_port(port);
}

// number_option turns the --baud text into a number and holds it to the range 50 to 4000000.
int32_t Context::baud_rate() const { return static_cast<int32_t>(number_option(baud, "--baud", 50, 4000000)); }

void on_run(CLI::App* command, Context& context, std::function<void()> fn) {
    // The callback only stores fn in context.action, so nothing runs during parsing; context is
    // captured by reference and must outlive the application.
    command->callback([&context, fn = std::move(fn)] { context.action = fn; });
}

void add_secret_options(CLI::App* command, SecretOptions& options, const std::string& prefix, const std::string& what,
                        const std::string& env) {
    command->add_option("--" + prefix + "psc-file", options.file,
                        "Read the " + what + " from FILE (hex digits on its first line); or set " + env)
        ->type_name("FILE");
    command->add_option("--" + prefix + "psc", options.text,
                        "The " + what + " as hex digits; other users see it in the process list")
        ->type_name("HEX");
    command->add_flag("--ask-" + prefix + "psc", options.ask, "Ask for the " + what + " on the terminal, without echo");
}

void reader_command_help(CLI::App* command, const std::string& example, const std::string& notes) {
    std::string text = "The reader: --port PATH|COM<n>|usb|usb:BUS:DEV and --baud RATE (or PEXAN_PORT, PEXAN_BAUD),\n"
                       "before or after the command.\n";
    if (!notes.empty()) text += notes + "\n";
    command->footer(text + "\nExample:\n  " + example);
}

void add_json_flag(CLI::App* command, bool& json) {
    command->add_flag("--json", json, "Print one JSON object instead of text");
}

void print_line(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

// The arguments are, in order, the words shown to the user, the environment variable, the option
// and the number of bytes, the same order as kKey in des_commands.
SecretKind psc_kind(int bytes) { return {"PSC", "PEXAN_PSC", "--psc", static_cast<std::size_t>(bytes)}; }

SecretKind new_psc_kind(int bytes) {
    return {"new PSC", "PEXAN_NEW_PSC", "--new-psc", static_cast<std::size_t>(bytes)};
}

}  // namespace pexan::cli
