// Card descriptions: a family name, then ":"-separated options.
//   sle4442[:psc=HHHHHH][:attempts=0-3][:locked][:number=16 hex digits]
//     (number: a card number at address 36, as card personalisation writes it)
//   sle4428[:psc=HHHH][:attempts=0-8][:locked]
//   24c01a (or 24c01), 24c02 ... 24c64 [:fill=HH]   (fill default FF)
//   at45d041[:answer=00|ff|alternate]   ("dead" is taken as 00)
// Family names and hex digits are accepted in either case. An attempts
// count sets that many low counter bits.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "at45d041.h"
#include "card.h"
#include "eeprom_card.h"
#include "sle4428.h"
#include "sle4442.h"

namespace pexan::sim {

namespace {

using cards::At45d041;
using cards::EepromCard;
using cards::Sle4428;
using cards::Sle4442;

// The unsigned char cast keeps tolower away from negative values, which it does not accept.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t colon = text.find(':', from);
        // Without a colon, colon - from is huge and substr takes the rest, so "sle4442:locked"
        // gives two parts, a trailing colon an empty last part and an empty description one empty
        // part.
        parts.push_back(text.substr(from, colon - from));
        if (colon == std::string::npos) return parts;
        from = colon + 1;
    }
}

std::optional<std::vector<uint8_t>> hex_bytes(std::string_view text, std::size_t count) {
    // Exactly two digits per byte: "12345" for a 3-byte PSC is refused.
    if (text.size() != 2 * count) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (char c : text.substr(i, 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            // Digits give 0-9 and letters, lowered, give 10-15, so "aB" and "AB" both read as
            // 0xAB.
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

std::optional<unsigned> small_number(std::string_view text, unsigned most) {
    // Only one decimal digit is taken, which covers every limit passed here (3 and 8).
    if (text.size() != 1 || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    const auto value = static_cast<unsigned>(text[0] - '0');
    if (value > most) return std::nullopt;
    return value;
}

struct Option {
    std::string key;
    std::string value;
    bool flag = false;
};

// Text without "=" is a flag whose whole text is its key; keys are lowered, values kept as given.
Option parse_option(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return {lower(text), {}, true};
    return {lower(text.substr(0, equals)), text.substr(equals + 1), false};
}

// PSC and attempts options shared by the two SLE families. Returns an error
// text, empty on success.
template <std::size_t PscSize>
std::string parse_sle(const std::vector<std::string>& options, unsigned max_attempts,
                      std::array<uint8_t, PscSize>* psc, uint8_t* counter) {
    // Starts at 1 to skip the family name; options apply in order, so "attempts=2:locked" ends
    // with a counter of 0.
    for (std::size_t i = 1; i < options.size(); ++i) {
        const Option option = parse_option(options[i]);
        if (option.flag && option.key == "locked") {
            *counter = 0;
        } else if (!option.flag && option.key == "psc") {
            const auto bytes = hex_bytes(option.value, PscSize);
            if (!bytes) return "psc wants " + std::to_string(2 * PscSize) + " hex digits: " + options[i];
            std::copy(bytes->begin(), bytes->end(), psc->begin());
        } else if (!option.flag && option.key == "attempts") {
            // n attempts set the n low bits: 3 gives 0b111 = 7, 0 gives 0.
            const auto attempts = small_number(option.value, max_attempts);
            if (!attempts) return "attempts wants 0 to " + std::to_string(max_attempts) + ": " + options[i];
            *counter = static_cast<uint8_t>((1u << *attempts) - 1);
        } else {
            return "unknown option: " + options[i];
        }
    }
    return {};
}

std::unique_ptr<Card> make_sle4442(std::vector<std::string> options, std::string* error) {
    Sle4442::Setup setup;
    // Number options are erased from this copy before parse_sle, which refuses keys it does not
    // know.
    for (auto it = options.begin() + 1; it != options.end();) {
        const Option option = parse_option(*it);
        if (option.flag || option.key != "number") {
            ++it;
            continue;
        }
        const auto bytes = hex_bytes(option.value, 8);
        if (!bytes) {
            *error = "number wants 16 hex digits: " + *it;
            return nullptr;
        }
        // emplace replaces any earlier number, so the last one given wins.
        std::copy(bytes->begin(), bytes->end(), setup.number.emplace().begin());
        it = options.erase(it);
    }
    *error = parse_sle(options, 3, &setup.psc, &setup.error_counter);
    if (!error->empty()) return nullptr;
    return std::make_unique<Sle4442>(setup);
}

std::unique_ptr<Card> make_sle4428(const std::vector<std::string>& options, std::string* error) {
    Sle4428::Setup setup;
    *error = parse_sle(options, 8, &setup.psc, &setup.error_counter);
    if (!error->empty()) return nullptr;
    return std::make_unique<Sle4428>(setup);
}

std::unique_ptr<Card> make_eeprom(const cards::EepromGeometry& geometry, const std::vector<std::string>& options,
                                  std::string* error) {
    uint8_t fill = 0xFF;
    for (std::size_t i = 1; i < options.size(); ++i) {
        const Option option = parse_option(options[i]);
        // A flag never has a value, so a bare "fill" falls into the error too.
        const auto bytes = option.flag ? std::nullopt : hex_bytes(option.value, 1);
        if (option.key != "fill" || !bytes) {
            *error = "unknown option (fill=HH expected): " + options[i];
            return nullptr;
        }
        fill = (*bytes)[0];
    }
    return std::make_unique<EepromCard>(geometry, fill);
}

std::unique_ptr<Card> make_at45(const std::vector<std::string>& options, std::string* error) {
    At45d041::Mode mode = At45d041::Mode::Ready;
    for (std::size_t i = 1; i < options.size(); ++i) {
        const Option option = parse_option(options[i]);
        // The value is lowered so "FF" and "Alternate" are accepted like "ff" and "alternate".
        const std::string value = lower(option.value);
        if (option.flag || option.key != "answer") {
            *error = "unknown option: " + options[i];
            return nullptr;
        }
        if (value == "00" || value == "dead") {
            mode = At45d041::Mode::Zero;
        } else if (value == "ff") {
            mode = At45d041::Mode::Ff;
        } else if (value == "alternate") {
            mode = At45d041::Mode::Alternate;
        } else {
            *error = "answer wants 00, ff or alternate: " + options[i];
            return nullptr;
        }
    }
    return std::make_unique<At45d041>(mode);
}

}  // namespace

std::unique_ptr<Card> make_card(const std::string& description, std::string* error) {
    std::string ignored;
    // A null error pointer is redirected to a local string so the builders can always write
    // through it.
    if (error == nullptr) error = &ignored;
    error->clear();
    const std::vector<std::string> parts = split(description);
    // split always yields at least one part, so parts[0] exists even for an empty description.
    const std::string family = lower(parts[0]);
    if (family == "sle4442") return make_sle4442(parts, error);
    if (family == "sle4428") return make_sle4428(parts, error);
    if (family == "at45d041") return make_at45(parts, error);
    for (uint8_t code = 0x01; code <= 0x07; ++code) {
        const cards::EepromGeometry* geometry = cards::eeprom_geometry(code);
        // Codes 0x01-0x07 all have a table entry, so geometry is never null here; "24c01" is taken
        // as "24c01a".
        if (family == geometry->name || (code == 0x01 && family == "24c01")) {
            return make_eeprom(*geometry, parts, error);
        }
    }
    *error = "unknown card: " + description;
    return nullptr;
}

}  // namespace pexan::sim
