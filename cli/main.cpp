// pexan: the command-line tool for the contact memory card reader.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "failures.h"
#include "pexan.h"
#include "suggest.h"

namespace {

// Returned when a command's action throws Failure or any other standard exception.
constexpr int kFailure = 1;
// Returned for parse problems and for UsageError.
constexpr int kUsage = 2;

// The first word that is neither an option nor a known command, when the
// parse stopped for want of a command.
std::string unknown_command(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> names;
    // The predicate accepts every registered subcommand, selected or not, so all command names are
    // candidates.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
    bool value_follows = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (value_follows) {
            value_follows = false;
            continue;
        }
        // These options take a separate value, so the next word is skipped rather than taken for a
        // command.
        if (word == "--port" || word == "-p" || word == "--baud" || word == "-b" || word == "--trace") {
            value_follows = true;
            continue;
        }
        if (word.empty() || word[0] == '-') continue;
        // The first bare word is a known command, so the parse failed for some other reason and no
        // message is made here.
        if (std::find(names.begin(), names.end(), word) != names.end()) return {};
        // The word is repeated only when it is close to a command's name: it
        // could be a value meant for an option, even a PSC.
        if (const std::string guess = pexan::cli::closest(word, names); !guess.empty())
            return "'" + word + "' is not a pexan command; did you mean '" + guess + "'?";
        // The word itself is left out because it may be a PSC or another value typed in the wrong
        // place.
        return "a word before the command is neither an option nor a command (not shown)";
    }
    return {};
}

std::string version_text() {
    char library[19] = {};
    dll_version(library);
    return std::string("pexan ") + PEXAN_CLI_VERSION + " (library " + library + ")";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pexan::cli;
    CLI::App app{"Reads, writes and issues contact memory cards through the card reader.", "pexan"};
    app.set_version_flag("--version", version_text());
    // Exactly one top-level command must be given; a parse without one fails and is handled in the
    // catch below.
    app.require_subcommand(1);
    // Options the chosen command does not know fall back to the top level, so --port can also come
    // after the command name.
    app.fallthrough();
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("pexan: ") + e.what() + "\nRun 'pexan --help' (or 'pexan COMMAND --help') for more.\n";
    });

    Context context;
    app.add_option("--port,-p", context.port, "The reader: a device path, COM<n> (1-20), usb or usb:BUS:DEV")
        ->envname("PEXAN_PORT")
        ->type_name("PORT");
    app.add_option("--baud,-b", context.baud, "Line rate of a serial port")
        ->envname("PEXAN_BAUD")
        ->capture_default_str()
        ->type_name("RATE");

    // The library reads PEXAN_TRACE when it opens the reader: set for this run.
    app.add_option_function<std::string>(
           "--trace",
           [](const std::string& target) {
               // An empty value is refused during parsing, before PEXAN_TRACE is set.
               if (target.empty()) throw CLI::ValidationError("--trace", "give a file, or - for standard error");
               ::setenv("PEXAN_TRACE", target.c_str(), 1);
           },
           "Log every frame to and from the reader (PSC bytes masked) to FILE, or - for standard error")
        ->type_name("FILE|-")
        ->trigger_on_parse();

    // Each call registers one group of commands on app, all given the same context.
    add_reader_commands(app, context);
    add_card_commands(app, context);
    add_protection_commands(app, context);
    add_psc_commands(app, context);
    add_des_commands(app, context);
    add_issue_command(app, context);
    // After the commands, which would otherwise inherit it.
    app.footer(
        "Examples:\n"
        "  pexan --port /dev/ttyUSB0 status\n"
        "  pexan --port usb read --card sle4442\n"
        "  pexan --port COM3 --baud 115200 read --card at45d041 -o card.bin\n"
        "  pexan --port usb write --card sle4442 --address 0x40 --hex '01 02 03' --ask-psc\n"
        "  pexan --port usb issue --psc-file old.psc --new-psc-file new.psc --log issued.csv\n"
        "\n"
        "Exit codes: 0 done, 1 failed, 2 usage error.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // No command was recognised: say so about the first stray word.
        if (e.get_exit_code() != 0 && app.get_subcommands().empty()) {
            if (const std::string unknown = unknown_command(app, argc, argv); !unknown.empty()) {
                std::fprintf(stderr, "pexan: %s\nRun 'pexan --help' for the list.\n", unknown.c_str());
                return kUsage;
            }
        }
        // Stray words are named only when they are options: a value could
        // be a PSC typed after a misspelt option name.
        if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
            std::string options;
            std::size_t values = 0;
            // remaining(true) returns the leftover words of the whole command tree. Words starting
            // with '-' are named, and the rest are only counted.
            for (const std::string& word : app.remaining(true)) {
                if (!word.empty() && word[0] == '-') options += (options.empty() ? "" : " ") + word;
                else ++values;
            }
            std::string sentence = options.empty() ? "unexpected arguments" : "unknown option " + options;
            const CLI::App* command = &app;
            while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
            std::vector<std::string> known;
            for (const CLI::Option* option : command->get_options())
                for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
            // Only the first unknown option is matched. For example, "--adress 0x40" gives
            // "unknown option --adress (and 1 value, not shown)", plus a suggestion when closest
            // finds one.
            const std::string first = options.substr(0, options.find(' '));
            std::string guess_text;
            if (const std::string guess = closest(first, known); !first.empty() && !guess.empty())
                guess_text = "; did you mean " + guess + "?";
            if (values > 0) sentence += " (and " + std::to_string(values) + (values == 1 ? " value" : " values") + ", not shown)";
            sentence += guess_text;
            std::fprintf(stderr, "pexan: %s\nRun 'pexan COMMAND --help' for the options.\n", sentence.c_str());
            return kUsage;
        }
        // "pexan psc" alone: name the choices.
        const CLI::App* deepest = &app;
        while (!deepest->get_subcommands().empty()) deepest = deepest->get_subcommands().front();
        // Matches a command group chosen without one of its own commands. The error text must also
        // mention "subcommand", so other errors at that level go on to app.exit.
        if (deepest != &app && deepest->get_require_subcommand_min() > 0 && deepest->get_subcommands().empty() &&
            std::string(e.what()).find("subcommand") != std::string::npos) {
            std::string choices;
            for (const CLI::App* sub : deepest->get_subcommands([](const CLI::App*) { return true; }))
                choices += (choices.empty() ? "" : ", ") + sub->get_name();
            std::fprintf(stderr, "pexan %s: give one of %s\nRun 'pexan %s --help' for more.\n",
                         deepest->get_name().c_str(), choices.c_str(), deepest->get_name().c_str());
            return kUsage;
        }
        // app.exit prints help, the version or CLI11's message. A zero code from help or version
        // stays 0, and anything else becomes the usage code.
        const int code = app.exit(e);
        return code == 0 ? 0 : kUsage;
    }
    try {
        context.action();
        // Flushing here makes a failed write to standard output, such as to a full disk or a
        // closed pipe, a reported failure instead of being lost at exit.
        if (std::fflush(stdout) != 0) throw Failure("writing to standard output failed");
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "pexan: %s\n", e.what());
        return kUsage;
    } catch (const Failure& e) {
        std::fprintf(stderr, "pexan: %s\n", e.what());
        return kFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pexan: %s\n", e.what());
        return kFailure;
    }
}
