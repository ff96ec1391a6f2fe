// Verifying and changing the PSC of the card in the reader by button.
#include <string>

#include "handlers.h"
#include "pexan.h"
#include "psc.h"
#include "texts.h"

namespace cardtool {

namespace {

constexpr std::size_t kPscLength = 6;

}  // namespace

void Handlers::Button7Click() {
    const std::string psc = window_.old_psc_text();
    if (psc.size() != kPscLength) {
        window_.information_box(text::kOldPscLength);
        return;
    }
    if (!convert_psc(state_, psc)) {
        window_.information_box(text::kOldPscNotHex);
        return;
    }
    state_.LastStatus = comp_key(state_.ReaderAddress, 3, state_.PscBytes.data());
    if (state_.LastStatus == 0) {
        window_.plain_message(text::kVerified);
    } else {
        // The count tells the operator how many attempts the card has left.
        window_.plain_message(text::kVerifyFailedPrefix + ErrorCounterText(state_.ReaderAddress));
    }
}

bool Handlers::new_psc_confirmed() {
    // The new PSC box is masked: a slip of the finger would be written to
    // the card, and then checked against the same slip.
    std::optional<std::string> again = window_.ask_masked(text::kNewPscAgain);
    if (!again) return false;
    std::string typed = window_.new_psc_text();
    const bool same = same_psc_text(*again, typed);
    wipe(*again);
    wipe(typed);
    if (!same) window_.information_box(text::kNewPscMismatch);
    return same;
}

void Handlers::Button10Click() {
    if (window_.new_psc_text().size() != kPscLength) {
        window_.information_box(text::kNewPscLength);
        return;
    }
    if (!new_psc_confirmed()) return;
    if (!window_.confirm(text::kConfirmChange)) return;
    if (!convert_psc(state_, window_.new_psc_text())) {
        window_.information_box(text::kNewPscNotHex);
        return;
    }
    state_.LastStatus = modify_key(state_.ReaderAddress, 3, state_.PscBytes.data());
    window_.plain_message(state_.LastStatus == 0 ? text::kChanged : text::kChangeFailed);
}

}  // namespace cardtool
