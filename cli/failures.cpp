#include "failures.h"

#include "pexan.h"

namespace pexan::cli {

namespace {

constexpr int32_t kNoCardStatus = 0xF9;

// The library's sentence, except where what the call was doing says more:
// the card exports report every cause of a failed read or EEPROM write as
// -8, and -18 from the baud search means no rate answered.
std::string words(int32_t code, Doing doing) {
    if (code == PEXAN_E_READ && doing == Doing::CardRead) return "reading the card failed";
    if (code == PEXAN_E_READ && doing == Doing::CardWrite) return "writing the card failed";
    if (code == PEXAN_E_NO_BAUD && doing == Doing::BaudSearch) return "the reader answered at none of the rates tried";
    return pexan_status_text(static_cast<int>(code));
}

}  // namespace

std::string describe(int32_t code, Doing doing) {
    if (code == kNoCardStatus) return words(code, doing);
    if (code > 0 && code <= 255) return words(code, doing) + " (reader status " + std::to_string(code) + ")";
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
