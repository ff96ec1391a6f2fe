// Protection of the SLE families: protect (for good) and read-protect.
#include <cstdio>
#include <utility>
#include <unistd.h>

#include "card_choice.h"
#include "card_psc.h"
#include "card_transfer.h"
#include "commands.h"
#include "failures.h"
#include "json_writer.h"
#include "numbers.h"
#include "pexan.h"
#include "reader_session.h"

namespace pexan::cli {

namespace {

// The SLE4442 protects bytes 0-31; the SLE4428 every byte below its error
// counter at 1021.
constexpr int32_t kSle4442Protectable = 32;
constexpr int32_t kSle4428Protectable = 1021;
// readp_28 is asked for at most this many addresses per call; each address returns a data byte and
// a protection byte, hence the buffer of twice this size.
constexpr int16_t kSle4428ProtectionSlice = 256;

// Address and length stay as text until the family is known, because their allowed ranges depend
// on it.
struct ProtectOptions {
    std::string card;
    std::string address;
    std::string length;
    bool yes = false;
    SecretOptions psc;
    bool last_attempt = false;
    bool json = false;
};

struct ReadProtectOptions {
    std::string card;
    std::string address;
    std::string length;
    bool json = false;
};

// A family with a 3-byte PSC is treated as the SLE4442; every other family takes the SLE4428
// limits and calls.
bool is_4442(const CardFamily& family) { return family.psc_bytes == 3; }

// Protection cannot be undone: ask on a terminal, else insist on --yes.
void confirm(const std::string& question) {
    if (::isatty(STDIN_FILENO) != 1)
        throw UsageError(question + " cannot be undone; add --yes to confirm");
    std::fprintf(stderr, "%s cannot be undone. Go on? [y/N] ", question.c_str());
    std::fflush(stderr);
    char answer[16] = {};
    // End of input, or any answer not starting with y or Y, stops the command before a reader is
    // opened.
    if (!std::fgets(answer, sizeof answer, stdin) || (answer[0] != 'y' && answer[0] != 'Y'))
        throw Failure("nothing was protected");
}

void protect(const Context& context, const ProtectOptions& options) {
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    const CardFamily* family = named_family(options.card, true);
    if (!family) throw UsageError("--card is empty");
    // Ranges narrow as the address grows: an SLE4442 address of 20 leaves a length of 1 to 12, so
    // the span never passes byte 31.
    const int32_t limit = is_4442(*family) ? kSle4442Protectable : kSle4428Protectable;
    const auto address = static_cast<int32_t>(number_option(options.address, "--address", 0, limit - 1));
    const auto length = static_cast<int32_t>(number_option(options.length, "--length", 1, limit - address));
    // The PSC may be left out; when it is, nothing is presented and the write below depends on
    // what the card already allows.
    auto psc = get_secret(options.psc, psc_kind(family->psc_bytes), false);
    const std::string what = "protecting " + std::to_string(length) + " bytes of the " + family->title + " from " +
                             address_words(*family, address);
    // Confirmation comes before the ReaderSession, so declining never touches the reader or the
    // card.
    if (!options.yes) confirm(what);

    ReaderSession session(port, baud);
    std::optional<int> left;
    if (psc) left = present_psc(*family, *psc, {options.last_attempt, options.json});
    // Both families protect a byte together with its present value.
    const std::vector<uint8_t> current = read_card(*family, address, length);
    const int16_t rc = is_4442(*family)
                           ? writep_42(0, static_cast<uint16_t>(address), static_cast<int16_t>(length), current.data())
                           : writep_28(0, static_cast<uint16_t>(address), static_cast<int16_t>(length), current.data());
    // When no_card_hint returns empty text, the message points to the PSC as the likely cause
    // instead.
    if (rc != 0) {
        const std::string hint = no_card_hint();
        throw Failure(what + " failed: " + describe(rc, Doing::CardWrite) +
                      (hint.empty() ? " (the card takes it only after its PSC was accepted)" : hint));
    }
    if (options.json) {
        JsonObject json;
        json.add("card", family->name).add("address", int64_t{address}).add("length", int64_t{length});
        // Attempts left are reported only when a PSC was presented in this run.
        if (psc) add_attempts_left(json, left);
        print_line(json.str());
        return;
    }
    print_line("protected " + std::to_string(length) + " bytes of the " + family->title + " from " +
               address_words(*family, address));
}

// Which of `count` addresses from `first` are protected.
std::vector<bool> protected_addresses(const CardFamily& family, int32_t first, int32_t count) {
    std::vector<bool> out;
    if (is_4442(family)) {
        // Four bytes carry 32 bits, one per SLE4442 byte: byte a sits at bit a%8 of bits[a/8], so
        // address 10 is bit 2 of bits[1].
        uint8_t bits[4] = {};
        if (int16_t rc = readp_42(0, 4, bits); rc != 0)
            throw Failure("reading the protection of the SLE4442 failed: " + describe(rc, Doing::CardRead) + no_card_hint());
        // A bit reads 0 once its byte is protected.
        for (int32_t a = first; a < first + count; ++a) out.push_back(((bits[a / 8] >> (a % 8)) & 1) == 0);
        return out;
    }
    std::vector<uint8_t> pairs(2 * static_cast<std::size_t>(kSle4428ProtectionSlice));
    // Long spans are read in slices: 600 addresses from 0 take parts of 256, 256 and 88.
    for (int32_t done = 0; done < count;) {
        const auto part = static_cast<int16_t>(std::min<int32_t>(kSle4428ProtectionSlice, count - done));
        if (int16_t rc = readp_28(0, static_cast<uint16_t>(first + done), part, pairs.data()); rc != 0)
            throw Failure("reading the protection of the SLE4428 at " + address_words(family, first + done) +
                          " failed: " + describe(rc, Doing::CardRead) + no_card_hint());
        // Data byte, then the protection byte: 0 once protected.
        for (int16_t k = 0; k < part; ++k) out.push_back(pairs[2 * static_cast<std::size_t>(k) + 1] == 0);
        done += part;
    }
    return out;
}

// Collapses runs of set flags into hex addresses, single or first-last: flags 1,1,0,1 from 0x10
// give "0x0010-0x0011 0x0013". No set flag gives an empty string.
std::string ranges(const std::vector<bool>& flags, int32_t first) {
    std::string out;
    for (std::size_t i = 0; i < flags.size();) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < flags.size() && flags[j + 1]) ++j;
        char text[32];
        if (i == j) std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(first) + static_cast<unsigned>(i));
        else std::snprintf(text, sizeof text, "0x%04X-0x%04X", static_cast<unsigned>(first) + static_cast<unsigned>(i),
                           static_cast<unsigned>(first) + static_cast<unsigned>(j));
        out += (out.empty() ? "" : " ") + std::string(text);
        i = j + 1;
    }
    return out;
}

// The SLE4442 is limited to its 32 protectable bytes, the SLE4428 to the family size. A missing
// --address means 0 and a missing --length means everything from there to the limit.
std::pair<int32_t, int32_t> protection_span(const CardFamily& family, const ReadProtectOptions& options) {
    const int32_t limit = is_4442(family) ? kSle4442Protectable : family.size;
    const int32_t first =
        options.address.empty() ? 0 : static_cast<int32_t>(number_option(options.address, "--address", 0, limit - 1));
    const int32_t count = options.length.empty()
                              ? limit - first
                              : static_cast<int32_t>(number_option(options.length, "--length", 1, limit - first));
    return {first, count};
}

void read_protect(const Context& context, const ReadProtectOptions& options) {
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    const CardFamily* named = named_family(options.card, true);
    // Run only to reject a bad --address or --length before the reader is opened; the result is
    // discarded and worked out again once the family is settled.
    if (named) protection_span(*named, options);
    ReaderSession session(port, baud);
    const CardFamily& family = choose_family(named, true);
    // Worked out again here, because a family detected by choose_family may have a different
    // limit.
    const auto [first, count] = protection_span(family, options);
    const std::vector<bool> flags = protected_addresses(family, first, count);
    if (options.json) {
        // The JSON lists the absolute address of each protected byte, not a position within the
        // span.
        std::string list = "[";
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (!flags[i]) continue;
            if (list.size() > 1) list += ',';
            list += std::to_string(first + static_cast<int32_t>(i));
        }
        print_line(JsonObject()
                       .add("card", family.name)
                       .add("address", int64_t{first})
                       .add("length", int64_t{count})
                       .add_raw("protected", list + "]")
                       .str());
        return;
    }
    const std::string found = ranges(flags, first);
    char span[48];
    // The span is inclusive: first 0 and count 32 print "0x0000-0x001F".
    std::snprintf(span, sizeof span, "0x%04X-0x%04X", static_cast<unsigned>(first), static_cast<unsigned>(first + count - 1));
    if (found.empty()) print_line(std::string("no byte of ") + span + " is protected");
    else print_line("protected: " + found);
}

}  // namespace

// Each subcommand's options live in a shared_ptr held by its run callback, so they outlive this
// function. The callbacks capture context by reference, so context must live as long as the app.
void add_protection_commands(CLI::App& app, Context& context) {
    auto* protect_command = app.add_subcommand("protect", "Protect SLE card bytes against writing, for good");
    auto p = std::make_shared<ProtectOptions>();
    protect_command->add_option("--card,-c", p->card, family_names(true))->required()->type_name("FAMILY");
    protect_command->add_option("--address,-a", p->address, "First byte (SLE4442: 0-31, SLE4428: 0-1020)")
        ->type_name("ADDR")
        ->required();
    protect_command->add_option("--length,-n", p->length, "Number of bytes")->type_name("N")->required();
    protect_command->add_flag("--yes", p->yes, "Do not ask: protection cannot be undone");
    add_secret_options(protect_command, p->psc, "", "PSC to present first", "PEXAN_PSC");
    protect_command->add_flag("--last-attempt", p->last_attempt,
                              "Present the PSC even when the card has a single attempt left (a wrong one locks it)");
    add_json_flag(protect_command, p->json);
    reader_command_help(protect_command, "pexan --port usb protect --card sle4442 --address 0 --length 16 --psc-file my.psc",
                        "Each byte is protected with the value it holds. There is no way back. The error counter is\n"
                        "read before the PSC is presented, as for psc verify.");
    on_run(protect_command, context, [&context, p] { protect(context, *p); });

    auto* show = app.add_subcommand("read-protect", "Show which bytes of an SLE card are protected");
    auto r = std::make_shared<ReadProtectOptions>();
    show->add_option("--card,-c", r->card, family_names(true) + " (detected when left out)")->type_name("FAMILY");
    show->add_option("--address,-a", r->address, "First byte; default 0")->type_name("ADDR");
    show->add_option("--length,-n", r->length, "Number of bytes; default all that can be protected")->type_name("N");
    add_json_flag(show, r->json);
    reader_command_help(show, "pexan --port usb read-protect --card sle4428 --json");
    on_run(show, context, [&context, r] { read_protect(context, *r); });
}

}  // namespace pexan::cli
