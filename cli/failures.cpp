#include "failures.h"

#include "pexan.h"

namespace pexan::cli {

namespace {

constexpr int32_t kNoCardStatus = 0xF9;

std::string words(int32_t code, Doing doing) {
    switch (code) {
    case PEXAN_E_LINK: return "the reader's answer was malformed or missing (or a write to the port failed)";
    case PEXAN_E_ACCESS: return "the port is in use by another program";
    case PEXAN_E_REFUSED_LENGTH: return "the card cannot take that length";
    case PEXAN_E_TIMEOUT: return "the reader stopped answering mid-answer";
    case PEXAN_E_READ:
        // The card exports report every cause of a failed read or EEPROM
        // write as -8.
        if (doing == Doing::CardRead) return "reading the card failed";
        if (doing == Doing::CardWrite) return "writing the card failed";
        return "reading from the reader failed";
    case PEXAN_E_WRITE: return "writing the card failed";
    case PEXAN_E_CARD_TEST: return "the card is not of the family tested (or could not be read)";
    case PEXAN_E_PSC: return "the PSC was not accepted";
    case PEXAN_E_NO_BAUD:
        if (doing == Doing::BaudSearch) return "the reader answered at none of the rates tried";
        return "the text is not hex digits";
    case PEXAN_E_OPEN: return "the port cannot be opened";
    case PEXAN_E_GET_SETTINGS: return "the port's settings cannot be read";
    case PEXAN_E_SET_SETTINGS: return "the port refuses the settings (is the baud rate supported?)";
    case PEXAN_E_CLOSE: return "the port could not be closed";
    case PEXAN_E_RANGE: return "an address or length is out of range";
    default: return "the library reported an unknown failure";
    }
}

}  // namespace

std::string describe(int32_t code, Doing doing) {
    if (code == kNoCardStatus) return "the reader answered status 249 (no card)";
    if (code > 0 && code <= 255) return "the reader refused the request (reader status " + std::to_string(code) + ")";
    return words(code, doing) + " [" + std::to_string(code) + "]";
}

void fail(const std::string& what, int32_t code, Doing doing) {
    throw Failure(what + " failed: " + describe(code, doing));
}

void fail_open(const std::string& what, int32_t code, bool usb) {
    const int32_t length = pexan_last_open_error(nullptr, 0);
    if (length <= 0) {
        if (usb && code == PEXAN_E_OPEN)
            throw Failure(what + " failed: the USB reader cannot be opened (is it plugged in?) [" + std::to_string(code) + "]");
        fail(what, code, Doing::Open);
    }
    std::string reason(static_cast<std::size_t>(length) + 1, '\0');
    (void)pexan_last_open_error(reason.data(), length + 1);
    reason.resize(static_cast<std::size_t>(length));
    if (usb) throw Failure(what + " failed: " + reason + " [" + std::to_string(code) + "]");
    throw Failure(what + " failed: " + describe(code, Doing::Open) + "; " + reason);
}

}  // namespace pexan::cli
