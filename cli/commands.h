// Each group of subcommands adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>

#include "cli_context.h"

namespace pexan::cli {

void add_reader_commands(CLI::App& app, Context& context);  // ports baud set-baud status version beep power eject
void add_card_commands(CLI::App& app, Context& context);    // detect read write
void add_protection_commands(CLI::App& app, Context& context);  // protect read-protect
void add_psc_commands(CLI::App& app, Context& context);     // psc verify|change|read|counter
void add_des_commands(CLI::App& app, Context& context);     // des encrypt|decrypt
void add_issue_command(CLI::App& app, Context& context);    // issue

}  // namespace pexan::cli
