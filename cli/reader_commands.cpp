// The reader's own commands: ports, baud, set-baud, status, version, beep,
// power, eject.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "failures.h"
#include "json_writer.h"
#include "numbers.h"
#include "pexan.h"
#include "reader_session.h"
#include "serial_ports.h"
#include "usb_readers.h"

namespace pexan::cli {

namespace {

// The only rates set-baud accepts; store_baud checks against this list before opening the reader.
constexpr int32_t kRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200};
// check_baud() takes a port selector; a device path is reached through the
// COM20 name, which the library resolves by PEXAN_COM20 first.
constexpr int16_t kPathSelector = 19;
constexpr const char* kPathVariable = "PEXAN_COM20";

// The reader's version text is outside input: control characters are shown
// escaped so that they cannot act on the terminal.
std::string printable(const uint8_t* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        }
    }
    return out;
}

// Pads to at least 20 columns and always leaves two spaces: "/dev/ttyS0" becomes 20 characters, a
// 25-character path 27.
std::string padded(std::string text) {
    text.resize(std::max<std::size_t>(text.size() + 2, 20), ' ');
    return text;
}

void ports(bool json) {
    const auto found = list_serial_ports();
    // USB trouble (no USB at all, a bad PEXAN_USB_ID) must not hide the
    // serial ports; it is told after them.
    std::vector<UsbReader> readers;
    std::string usb_trouble;
    try {
        readers = list_usb_readers();
    } catch (const Failure& failure) {
        usb_trouble = failure.what();
    }
    if (json) {
        // The arrays are built by hand; a comma goes before every entry once anything follows the
        // '['.
        std::string array = "[";
        for (const auto& port : found) {
            if (array.size() > 1) array += ',';
            JsonObject entry;
            entry.add("path", port.path);
            // An empty COM name, like an empty serial or problem below, is written as JSON null,
            // not as an empty string.
            if (port.com.empty()) entry.add_null("com");
            else entry.add("com", port.com);
            array += entry.str();
        }
        std::string usb = "[";
        for (const auto& reader : readers) {
            if (usb.size() > 1) usb += ',';
            JsonObject entry;
            entry.add("port", "usb:" + reader.address).add("id", reader.id);
            if (reader.serial.empty()) entry.add_null("serial");
            else entry.add("serial", reader.serial);
            if (reader.problem.empty()) entry.add_null("problem");
            else entry.add("problem", reader.problem);
            usb += entry.str();
        }
        JsonObject all;
        all.add_raw("ports", array + "]").add_raw("usb", usb + "]");
        if (!usb_trouble.empty()) all.add("usb_error", usb_trouble);
        print_line(all.str());
        return;
    }
    for (const auto& port : found) {
        std::string line = port.path;
        // Ports whose COM name came from a PEXAN_COM variable also name that variable.
        if (!port.com.empty()) line = padded(line) + port.com + (port.from_environment ? " (PEXAN_" + port.com + ")" : "");
        print_line(line);
    }
    for (const auto& reader : readers) {
        std::string line = padded("usb:" + reader.address) + "USB reader " + reader.id;
        if (!reader.serial.empty()) line += ", serial " + reader.serial;
        if (!reader.problem.empty()) line += " (cannot be opened: " + reader.problem + ")";
        print_line(line);
    }
    if (!usb_trouble.empty()) std::fprintf(stderr, "pexan: %s\n", usb_trouble.c_str());
    // This message is printed only when nothing was found and no USB error was already shown.
    if (found.empty() && readers.empty() && usb_trouble.empty())
        std::fputs("no serial devices and no USB readers found\n", stderr);
}

void find_baud(const Context& context, bool json) {
    const PortSpec port = context.port_spec();
    aim_at_usb_reader(port);
    int16_t selector = port.selector;
    if (port.kind == PortSpec::Kind::Path) {
        ::setenv(kPathVariable, port.path.c_str(), 1);
        selector = kPathSelector;
    }
    const int32_t rate = check_baud(selector, 0);
    // A non-positive result is a failure: PEXAN_E_NO_BAUD is told as a failed rate search, any
    // other value as a failure to open the port, with USB ports told apart.
    if (rate <= 0) {
        if (rate == PEXAN_E_NO_BAUD) fail("finding the reader's rate on " + port.label(), rate, Doing::BaudSearch);
        fail_open("opening the reader on " + port.label(), rate, port.kind == PortSpec::Kind::Usb);
    }
    if (json) print_line(JsonObject().add("port", port.label()).add("baud", int64_t{rate}).str());
    else print_line("the reader on " + port.label() + " answers at " + std::to_string(rate) + " baud");
}

void store_baud(const Context& context, const std::string& rate_text) {
    // The rate is checked before the reader is opened, so a bad value never reaches it.
    const auto rate = parse_number(rate_text);
    if (!rate || std::find(std::begin(kRates), std::end(kRates), *rate) == std::end(kRates))
        throw UsageError("set-baud takes one of 1200 2400 4800 9600 14400 19200 28800 38400 57600 115200, not '" +
                         rate_text + "'");
    ReaderSession session(context.port_spec(), context.baud_rate());
    // The session still talks at the old --baud rate; only later runs need the new one, as the
    // message says.
    if (int16_t rc = set_baud(0, static_cast<int32_t>(*rate)); rc != 0) fail("setting the reader's rate", rc, Doing::Reader);
    print_line("the reader now answers at " + std::to_string(*rate) + " baud; use --baud " + std::to_string(*rate) +
               " from now on");
}

void status(const Context& context, bool json) {
    ReaderSession session(context.port_spec(), context.baud_rate());
    // Any non-zero value from get_status means a card is present.
    int16_t present = 0;
    if (int16_t rc = get_status(0, &present); rc != 0) fail("asking the reader for its status", rc, Doing::Reader);
    if (json) print_line(JsonObject().add("port", session.port().label()).add("card", present != 0).str());
    else print_line(present ? "a card is in the reader" : "no card in the reader");
}

void version(const Context& context, bool json) {
    ReaderSession session(context.port_spec(), context.baud_rate());
    // One byte more than the 252 asked for, so the text stays terminated even when it fills the
    // request.
    uint8_t text[253] = {};
    if (int16_t rc = read_version(0, 252, text); rc != 0) fail("reading the reader's version", rc, Doing::Reader);
    std::size_t size = 0;
    while (size < 252 && text[size] != 0) ++size;
    char library[19] = {};
    dll_version(library);
    if (json) print_line(JsonObject().add("reader", printable(text, size)).add("library", library).str());
    else print_line("reader: " + printable(text, size) + "\nlibrary: " + library);
}

}  // namespace

void add_reader_commands(CLI::App& app, Context& context) {
    auto* list = app.add_subcommand("ports", "List the serial devices a reader may be on, with their COM names, and the USB readers");
    // Each flag sits in a shared_ptr so the run callback keeps it alive after registration
    // returns.
    auto list_json = std::make_shared<bool>(false);
    add_json_flag(list, *list_json);
    list->footer("COM<n> is the device in PEXAN_COM<n> when that is set, else /dev/ttyS(n-1).\n"
                 "A USB reader is reached with --port usb (the first) or --port usb:BUS:DEV; readers have\n"
                 "the ids 4348:5537 or 1A86:5537 unless PEXAN_USB_ID lists others.\n\nExample:\n  pexan ports");
    on_run(list, context, [list_json] { ports(*list_json); });

    auto* baud = app.add_subcommand("baud", "Find the rate at which the reader answers");
    auto baud_json = std::make_shared<bool>(false);
    add_json_flag(baud, *baud_json);
    reader_command_help(baud, "pexan --port /dev/ttyUSB0 baud", "Tries 9600, 115200, 19200, 28800, 38400, 57600, 4800, 2400 and 1200.");
    on_run(baud, context, [&context, baud_json] { find_baud(context, *baud_json); });

    auto* set = app.add_subcommand("set-baud", "Store a new line rate in the reader (talking at --baud)");
    auto rate = std::make_shared<std::string>();
    set->add_option("rate", *rate, "1200 2400 4800 9600 14400 19200 28800 38400 57600 or 115200")->required()->type_name("RATE");
    reader_command_help(set, "pexan --port /dev/ttyUSB0 --baud 9600 set-baud 115200");
    on_run(set, context, [&context, rate] { store_baud(context, *rate); });

    auto* state = app.add_subcommand("status", "Tell whether a card is in the reader");
    auto state_json = std::make_shared<bool>(false);
    add_json_flag(state, *state_json);
    reader_command_help(state, "pexan --port usb status --json");
    on_run(state, context, [&context, state_json] { status(context, *state_json); });

    auto* ident = app.add_subcommand("version", "Show the reader's version text and the library's");
    auto ident_json = std::make_shared<bool>(false);
    add_json_flag(ident, *ident_json);
    reader_command_help(ident, "pexan --port COM3 version");
    on_run(ident, context, [&context, ident_json] { version(context, *ident_json); });

    auto* beep = app.add_subcommand("beep", "Sound the reader's buzzer");
    auto duration = std::make_shared<std::string>("250");
    beep->add_option("--ms", *duration, "How long, in milliseconds (0 to 32760, in steps of 10)")->capture_default_str()->type_name("MS");
    reader_command_help(beep, "pexan --port usb beep --ms 100");
    on_run(beep, context, [&context, duration] {
        // The range is checked before the reader is opened. The buzzer takes tens of milliseconds,
        // rounded to nearest: 255 ms becomes 26, that is 260 ms, and 32760 ms becomes 3276, which
        // fits an int16_t.
        const auto ms = number_option(*duration, "--ms", 0, 32760);
        ReaderSession session(context.port_spec(), context.baud_rate());
        if (int16_t rc = cmd_beep(0, static_cast<int16_t>((ms + 5) / 10)); rc != 0) fail("sounding the buzzer", rc, Doing::Reader);
    });

    auto* power = app.add_subcommand("power", "Power the card up or down");
    auto way = std::make_shared<std::string>();
    power->add_option("state", *way, "on or off")->required()->check(CLI::IsMember({"on", "off"}))->type_name("on|off");
    reader_command_help(power, "pexan --port usb power off");
    on_run(power, context, [&context, way] {
        ReaderSession session(context.port_spec(), context.baud_rate());
        // The IsMember check leaves only "on" or "off", so anything not "on" powers the card down.
        const bool on = *way == "on";
        if (int16_t rc = on ? power_on(0) : power_off(0); rc != 0)
            fail(on ? "powering the card on" : "powering the card off", rc, Doing::Reader);
    });

    auto* eject = app.add_subcommand("eject", "Eject the card");
    reader_command_help(eject, "pexan --port usb eject");
    on_run(eject, context, [&context] {
        ReaderSession session(context.port_spec(), context.baud_rate());
        if (int16_t rc = eject_card(0); rc != 0) fail("ejecting the card", rc, Doing::Reader);
    });
}

}  // namespace pexan::cli
