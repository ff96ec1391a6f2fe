// The PSC of the SLE families: psc verify, change, read, counter.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "card_choice.h"
#include "card_psc.h"
#include "commands.h"
#include "failures.h"
#include "hex_text.h"
#include "json_writer.h"
#include "pexan.h"
#include "reader_session.h"

namespace pexan::cli {

namespace {

// One options type serves all four psc subcommands; each registers only the fields it uses.
struct PscOptions {
    std::string card;
    SecretOptions psc;
    SecretOptions new_psc;
    bool show = false;
    bool json = false;
    bool last_attempt = false;

    // Packs --last-attempt and --json into the policy that present_psc takes.
    PscPolicy policy() const { return {last_attempt, json}; }
};
// --last-attempt and --json of the commands that present a PSC.
void add_presenting_flags(CLI::App* command, PscOptions& options) {
    command->add_flag("--last-attempt", options.last_attempt,
                      "Present the PSC even when the card has a single attempt left (a wrong one locks it)");
    add_json_flag(command, options.json);
}



void verify(const Context& context, const PscOptions& options) {
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    const CardFamily* named = named_family(options.card, true);
    // Asked for before the reader is opened when the family, and so the
    // PSC's length, is known.
    std::optional<Secret> early;
    if (named) early = require_secret(options.psc, psc_kind(named->psc_bytes));
    ReaderSession session(port, baud);
    const CardFamily& family = choose_family(named, true);
    // Without --card the PSC is asked for only now, after detection has given the family and so
    // the PSC's length.
    const Secret psc = early ? std::move(*early) : require_secret(options.psc, psc_kind(family.psc_bytes));
    // Reaching the next line is treated as acceptance, so "accepted" is always written as true.
    const std::optional<int> left = present_psc(family, psc, options.policy());
    if (options.json) {
        JsonObject json;
        json.add("card", family.name).add("presented", true).add("accepted", true);
        print_line(add_attempts_left(json, left).str());
    } else {
        print_line("the PSC was accepted; the " + std::string(family.title) + " takes writes until it is powered down");
    }
}

void change(const Context& context, const PscOptions& options) {
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    const CardFamily* family = named_family(options.card, true);
    // change needs the family before the reader opens, because both PSCs are read against its PSC
    // length.
    if (!family) throw UsageError("--card is empty");
    // Both secrets are asked for before the card is touched.
    const Secret old_psc = require_secret(options.psc, psc_kind(family->psc_bytes));
    const Secret new_psc = require_secret(options.new_psc, new_psc_kind(family->psc_bytes), true);
    ReaderSession session(port, baud);
    // The current PSC has to be accepted before change_psc; a refusal here stops the command
    // before anything is written.
    present_psc(*family, old_psc, options.policy());
    change_psc(*family, new_psc);
    // After a power cycle only the PSC stored on the card opens it.
    power_cycle();
    std::optional<int> left;
    // Rewrapped so the message says the new PSC is already on the card, which matters because the
    // old one will no longer open it.
    try {
        left = present_psc(*family, new_psc, options.policy());
    } catch (const Failure& failure) {
        throw Failure(std::string("the new PSC was written but not accepted after a power cycle: ") + failure.what());
    }
    if (options.json) {
        JsonObject json;
        json.add("card", family->name).add("changed", true);
        print_line(add_attempts_left(json, left).str());
    } else {
        print_line("the PSC of the " + std::string(family->title) +
                   " was changed, and the new one accepted after a power cycle");
    }
}

void read(const Context& context, const PscOptions& options) {
    // Checked before the reader is opened, so a missing --show never touches the card.
    if (!options.show)
        throw UsageError("psc read prints the card's PSC in the clear; add --show if that is what you want");
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    const CardFamily* named = named_family(options.card, true);
    ReaderSession session(port, baud);
    const CardFamily& family = choose_family(named, true);
    std::vector<uint8_t> psc = read_psc(family);
    // An all-zero PSC is flagged so that an unopened SLE4442 is not mistaken for one whose PSC
    // really is zero.
    const bool unread = std::all_of(psc.begin(), psc.end(), [](uint8_t b) { return b == 0; });
    std::string text = to_hex(psc);
    // The raw bytes are cleared as soon as they are in hex; the hex text is cleared after
    // printing.
    wipe(psc);
    // The note adds a --card hint only when the family was detected, because detection powered the
    // card down and so reset its acceptance.
    if (unread && family.psc_bytes == 3)
        std::fprintf(stderr, "pexan: note: an SLE4442 shows 000000 until its PSC was accepted since power-up%s\n",
                     options.card.empty() ? " (detecting the family powered it down: give --card)" : "");
    if (options.json) print_line(JsonObject().add("card", family.name).add("psc", text).str());
    else print_line(text);
    wipe(text);
}

void counter(const Context& context, const PscOptions& options) {
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    const CardFamily* named = named_family(options.card, true);
    ReaderSession session(port, baud);
    const CardFamily& family = choose_family(named, true);
    const auto left = attempts_left(family);
    // An empty result from attempts_left is reported with the generic read error code, since no
    // return code is available here.
    if (!left) {
        throw Failure("reading the PSC error counter of the " + std::string(family.title) + " failed: " +
                      describe(PEXAN_E_READ, Doing::CardRead) + no_card_hint());
    }
    // Zero is reported as locked; otherwise "attempt" is singular only for 1.
    if (options.json) print_line(JsonObject().add("card", family.name).add("attempts_left", int64_t{*left}).str());
    else if (*left == 0) print_line("no attempts left: the card is locked");
    else print_line(std::to_string(*left) + (*left == 1 ? " attempt left" : " attempts left"));
}

}  // namespace

void add_psc_commands(CLI::App& app, Context& context) {
    auto* psc = app.add_subcommand("psc", "The PSC of SLE4442 and SLE4428 cards");
    // Exactly one of verify, change, read or counter must follow psc.
    psc->require_subcommand(1);
    const std::string card_help = family_names(true) + " (detected when left out)";

    auto* check = psc->add_subcommand("verify", "Present the PSC");
    auto v = std::make_shared<PscOptions>();
    check->add_option("--card,-c", v->card, card_help)->type_name("FAMILY");
    add_secret_options(check, v->psc, "", "PSC", "PEXAN_PSC");
    add_presenting_flags(check, *v);
    reader_command_help(check, "pexan --port usb psc verify --card sle4442 --psc-file my.psc",
                        "Without a PSC given, it is asked for on the terminal. A refused PSC costs one attempt; the\n"
                        "error counter is read first, and nothing is presented to a locked card, nor, without\n"
                        "--last-attempt, to a card with a single attempt left. With --json a refusal is printed too.");
    on_run(check, context, [&context, v] { verify(context, *v); });

    auto* renew = psc->add_subcommand("change", "Present the PSC, write a new one, power-cycle the card, prove the new one");
    auto c = std::make_shared<PscOptions>();
    renew->add_option("--card,-c", c->card, family_names(true))->required()->type_name("FAMILY");
    add_secret_options(renew, c->psc, "", "present PSC", "PEXAN_PSC");
    add_secret_options(renew, c->new_psc, "new-", "new PSC", "PEXAN_NEW_PSC");
    add_presenting_flags(renew, *c);
    reader_command_help(renew, "pexan --port usb psc change --card sle4442 --psc-file old.psc --new-psc-file new.psc",
                        "A PSC not given is asked for on the terminal (the new one twice). The error counter is read\n"
                        "first, as for psc verify.");
    on_run(renew, context, [&context, c] { change(context, *c); });

    auto* show = psc->add_subcommand("read", "Print the card's PSC bytes (only with --show)");
    auto r = std::make_shared<PscOptions>();
    show->add_option("--card,-c", r->card, card_help)->type_name("FAMILY");
    show->add_flag("--show", r->show, "Yes, print the PSC in the clear");
    add_json_flag(show, r->json);
    reader_command_help(show, "pexan --port usb psc read --card sle4442 --show",
                        "An SLE4442 shows 000000 until its PSC was accepted since power-up.");
    on_run(show, context, [&context, r] { read(context, *r); });

    auto* count = psc->add_subcommand("counter", "Show how many PSC attempts are left");
    auto n = std::make_shared<PscOptions>();
    count->add_option("--card,-c", n->card, card_help)->type_name("FAMILY");
    add_json_flag(count, n->json);
    reader_command_help(count, "pexan --port usb psc counter --json");
    on_run(count, context, [&context, n] { counter(context, *n); });
}

}  // namespace pexan::cli
