// One sentence per result code, shared by the tools and by callers in any
// language, so that a code reads the same wherever it is shown.
#include "pexan.h"

namespace {

// The reader's no-card status. It lies in 1..255, so it must be matched in the switch before the
// fallback below can claim it.
constexpr int kNoCardStatus = 0xF9;

}  // namespace

// Returns a fixed sentence for each listed code. Codes not listed fall through to the range test
// after the switch.
extern "C" PEXAN_API const char* PEXAN_CALL pexan_status_text(int code) {
    switch (code) {
    case PEXAN_OK: return "success";
    // The 249 in the text is kNoCardStatus written in decimal, so the two must change together.
    case kNoCardStatus: return "the reader answered status 249 (no card)";
    case PEXAN_E_LINK: return "the reader's answer was malformed or missing (or a write to the port failed)";
    case PEXAN_E_ACCESS: return "the port is in use by another program";
    case PEXAN_E_REFUSED_LENGTH: return "the card cannot take that length";
    case PEXAN_E_TIMEOUT: return "the reader stopped answering mid-answer";
    case PEXAN_E_READ: return "reading from the reader failed";
    case PEXAN_E_WRITE: return "writing the card failed";
    case PEXAN_E_CARD_TEST: return "the card is not of the family tested (or could not be read)";
    case PEXAN_E_PSC: return "the PSC was not accepted";
    case PEXAN_E_NOT_HEX: return "the text is not hex digits";
    case PEXAN_E_OPEN: return "the port cannot be opened";
    case PEXAN_E_GET_SETTINGS: return "the port's settings cannot be read";
    case PEXAN_E_SET_SETTINGS: return "the port refuses the settings (is the baud rate supported?)";
    case PEXAN_E_CLOSE: return "the port could not be closed";
    case PEXAN_E_RANGE: return "an address or length is out of range";
    default: break;
    }
    // Any other code from 1 to 255 is taken as a status the reader answered with, so 250 reads as
    // a refusal. Everything else, such as 0x100 or an unlisted negative code, is reported as
    // unknown.
    if (code > 0 && code <= 255) return "the reader refused the request";
    return "the library reported an unknown failure";
}
