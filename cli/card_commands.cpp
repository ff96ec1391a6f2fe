// Card memory: detect, read, write.
#include <cstdio>

#include "byte_files.h"
#include "card_choice.h"
#include "card_psc.h"
#include "card_transfer.h"
#include "commands.h"
#include "failures.h"
#include "hex_text.h"
#include "json_writer.h"
#include "numbers.h"
#include "pexan.h"
#include "reader_session.h"

namespace pexan::cli {

namespace {

// The option texts as typed; empty means not given, and card_address parses them.
struct Where {
    std::string card;
    std::string address;
    std::string page;
    std::string offset;
};

struct ReadOptions {
    Where where;
    std::string length;
    std::string output;
    bool json = false;
};

struct WriteOptions {
    Where where;
    std::string hex;
    std::string from;
    bool verify = false;
    SecretOptions psc;
    bool last_attempt = false;
    bool json = false;
};

// card_required makes --card mandatory, as write needs it; read may detect the family instead.
void add_where(CLI::App* command, Where& where, bool card_required) {
    auto* card = command->add_option("--card,-c", where.card, "Card family: " + family_names() +
                                     (card_required ? "" : " (detected when left out)"))->type_name("FAMILY");
    if (card_required) card->required();
    command->add_option("--address,-a", where.address, "First byte (decimal, or hex with 0x); default 0")
        ->type_name("ADDR");
    command->add_option("--page", where.page, "AT45D041: first page (0-2047), instead of --address")->type_name("N");
    command->add_option("--offset", where.offset, "AT45D041: offset in the page (0-263)")->type_name("N");
}

// The session is held while detect_family runs, since detection asks the reader.
void detect(const Context& context, bool json) {
    ReaderSession session(context.port_spec(), context.baud_rate());
    const CardFamily& family = detect_family();
    if (json) print_line(JsonObject().add("card", family.name).add("title", family.title).add("size", int64_t{family.size}).str());
    else print_line(family.title);
}

struct Span {
    int32_t address = 0;
    int32_t length = 0;
};

// The length defaults to the rest of the card, and --length is bounded to 1 through that rest: on
// a 256-byte 24C02 at address 0x40 (64), room is 192.
Span read_span(const CardFamily& family, const ReadOptions& options) {
    Span span;
    span.address = card_address(family, options.where.address, options.where.page, options.where.offset);
    const int32_t room = family.size - span.address;
    span.length = options.length.empty() ? room
                                         : static_cast<int32_t>(number_option(options.length, "--length", 1, room));
    return span;
}

void read(const Context& context, const ReadOptions& options) {
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    // With --card named, every option is checked before the reader is.
    const CardFamily* named = named_family(options.where.card, false);
    if (named) read_span(*named, options);
    // The session is opened before choose_family, because detecting the family needs the reader.
    ReaderSession session(port, baud);
    const CardFamily& family = choose_family(named, false);
    // Computed again for the family that was chosen, which may have been detected.
    const auto [address, length] = read_span(family, options);
    const std::vector<uint8_t> bytes = read_card(family, address, length);
    // An output file takes priority; --json and --output exclude each other on the command line.
    if (!options.output.empty()) {
        write_file(options.output, bytes);
    } else if (options.json) {
        print_line(JsonObject()
                       .add("card", family.name)
                       .add("address", int64_t{address})
                       .add("length", int64_t{length})
                       .add("data", to_hex(bytes))
                       .str());
    } else {
        // The dump's offsets start at the card address rather than at 0.
        std::fputs(hex_dump(bytes, static_cast<uint32_t>(address)).c_str(), stdout);
    }
}

// Exactly one of --hex and --from is required; a file may hold at most 16 << 20 bytes (16777216).
std::vector<uint8_t> data_to_write(const WriteOptions& options) {
    if (options.hex.empty() == options.from.empty()) throw UsageError("give the data with --hex TEXT or --from FILE");
    if (!options.from.empty()) return read_file(options.from, 16u << 20);
    auto bytes = parse_hex(options.hex);
    if (!bytes) throw UsageError("--hex wants pairs of hex digits, e.g. --hex \"A2 13 10 91\"");
    return *bytes;
}

void write(const Context& context, const WriteOptions& options) {
    const PortSpec port = context.port_spec();
    const int32_t baud = context.baud_rate();
    // --card is required on the command line but may still be given as an empty text, which
    // named_family turns into nullptr.
    const CardFamily* family = named_family(options.where.card, false);
    if (!family) throw UsageError("--card is empty");
    const std::vector<uint8_t> data = data_to_write(options);
    if (data.empty()) throw UsageError("there is nothing to write");
    const int32_t address = card_address(*family, options.where.address, options.where.page, options.where.offset);
    // For example, 10 bytes at address 250 on a 256-byte 24C02 fail, since only 6 bytes remain.
    if (static_cast<int64_t>(data.size()) > family->size - address)
        throw UsageError(std::to_string(data.size()) + " bytes do not fit: the " + family->title + " ends " +
                         std::to_string(family->size - address) + " bytes after " + address_words(*family, address));
    std::optional<Secret> psc;
    // The PSC is gathered before the reader is opened; for a family that is not SLE, any PSC
    // option is a usage error.
    if (family->is_sle()) psc = get_secret(options.psc, psc_kind(family->psc_bytes), false);
    else if (!options.psc.file.empty() || !options.psc.text.empty() || options.psc.ask)
        throw UsageError(std::string("the ") + family->title + " has no PSC");

    ReaderSession session(port, baud);
    std::optional<int> left;
    // The PSC is presented before writing; left holds the attempts that remain, as reported.
    if (psc) left = present_psc(*family, *psc, {options.last_attempt, options.json});
    write_card(*family, address, data);
    if (options.verify) {
        // The same span is read back and compared byte by byte; the first difference is reported
        // with its card address.
        const std::vector<uint8_t> back = read_card(*family, address, static_cast<int32_t>(data.size()));
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (back[i] != data[i])
                throw Failure("checking the write failed: the " + std::string(family->title) + " holds another byte at " +
                              address_words(*family, address + static_cast<int32_t>(i)) + " than was written" +
                              (family->is_sle() ? " (protected bytes keep their values)" : ""));
        }
    }
    if (options.json) {
        JsonObject json;
        json.add("card", family->name)
            .add("address", int64_t{address})
            .add("length", static_cast<int64_t>(data.size()))
            .add("verified", options.verify);
        // Attempts are reported only when a PSC was presented.
        if (psc) add_attempts_left(json, left);
        print_line(json.str());
        return;
    }
    print_line("wrote " + std::to_string(data.size()) + " bytes to the " + family->title + " at " +
               address_words(*family, address) + (options.verify ? ", read back and compared" : ""));
}

}  // namespace

// Options live in shared pointers captured by the run callbacks, so they outlive this function;
// context is captured by reference and must outlive the app.
void add_card_commands(CLI::App& app, Context& context) {
    auto* find = app.add_subcommand("detect", "Tell the family of the card in the reader");
    auto find_json = std::make_shared<bool>(false);
    add_json_flag(find, *find_json);
    reader_command_help(find, "pexan --port usb detect");
    on_run(find, context, [&context, find_json] { detect(context, *find_json); });

    auto* get = app.add_subcommand("read", "Read card memory: a hex dump, raw bytes to a file (-o), or JSON");
    auto r = std::make_shared<ReadOptions>();
    add_where(get, r->where, false);
    get->add_option("--length,-n", r->length, "Bytes to read; default up to the end of the card")->type_name("N");
    get->add_option("--output,-o", r->output, "Write the raw bytes to this file ('-': standard output)")->type_name("FILE");
    add_json_flag(get, r->json);
    // A JSON report and raw bytes to a file cannot be asked for together.
    get->get_option("--json")->excludes("--output");
    reader_command_help(get, "pexan --port /dev/ttyUSB0 --baud 115200 read --card at45d041 --page 100 -n 528",
                        "Detecting the family powers the card down, which ends an accepted PSC.");
    on_run(get, context, [&context, r] { read(context, *r); });

    auto* put = app.add_subcommand("write", "Write card memory from hex text or a file");
    auto w = std::make_shared<WriteOptions>();
    add_where(put, w->where, true);
    put->add_option("--hex", w->hex, "The bytes as hex digits, blanks allowed")->type_name("HEX");
    put->add_option("--from", w->from, "Read the bytes from this file ('-': standard input)")->type_name("FILE");
    put->add_flag("--verify", w->verify, "Read the bytes back and compare");
    add_secret_options(put, w->psc, "", "PSC to present first (SLE cards)", "PEXAN_PSC");
    put->add_flag("--last-attempt", w->last_attempt,
                  "Present the PSC even when the card has a single attempt left (a wrong one locks it)");
    add_json_flag(put, w->json);
    reader_command_help(put, "pexan --port usb write --card sle4442 --address 0x40 --hex '01 02 03' --psc-file my.psc",
                        "An SLE card takes writes only after its PSC was accepted since it was powered up. Its error\n"
                        "counter is read before the PSC is presented, as for psc verify.");
    on_run(put, context, [&context, w] { write(context, *w); });
}

}  // namespace pexan::cli
