/*
 * Resolves which card family a command works on and turns the address options into a byte offset
 * on that card. named_family checks --card without the reader; choose_family falls back to
 * detect_family, which calls check_cardtype and so needs an open reader session. card_address then
 * checks the address against the family's size.
 */
#include "card_choice.h"

#include "failures.h"
#include "numbers.h"
#include "pexan.h"
#include "reader_session.h"

namespace pexan::cli {

// The number check_cardtype reports is mapped to a family; when none matches, the session's hint
// is preferred over the generic sentence.
const CardFamily& detect_family() {
    const int16_t number = check_cardtype(0);
    if (const CardFamily* family = family_detected_as(number)) return *family;
    const std::string hint = no_card_hint();
    if (!hint.empty()) throw Failure("detecting the card failed" + hint);
    throw Failure("detecting the card failed: the card is of no family the reader knows, or does not answer");
}

// An empty name means --card was not given.
const CardFamily* named_family(const std::string& name, bool sle_only) {
    if (name.empty()) return nullptr;
    const CardFamily* family = find_family(name);
    if (!family || (sle_only && !family->is_sle()))
        throw UsageError("--card " + name + " is not one of " + family_names(sle_only));
    return family;
}

const CardFamily& choose_family(const CardFamily* named, bool sle_only) {
    if (named) return *named;
    const CardFamily& found = detect_family();
    if (sle_only && !found.is_sle())
        throw Failure(std::string("the card in the reader is a ") + found.title + " card, which has no PSC or protection");
    return found;
}

int32_t card_address(const CardFamily& family, const std::string& address, const std::string& page,
                     const std::string& offset) {
    // Paged when either --page or --offset is given; the one left out counts as 0.
    const bool paged = !page.empty() || !offset.empty();
    if (paged && !family.is_at45()) throw UsageError("--page and --offset are for the AT45D041; use --address");
    if (paged && !address.empty()) throw UsageError("give --address or --page/--offset, not both");
    if (paged) {
        // Page and offset are bounded by the card and the page, then combined: page 100, offset 10
        // with 264-byte pages gives 100 × 264 + 10 = 26410.
        const int64_t p = page.empty() ? 0 : number_option(page, "--page", 0, family.size / kAt45PageSize - 1);
        const int64_t o = offset.empty() ? 0 : number_option(offset, "--offset", 0, kAt45PageSize - 1);
        return static_cast<int32_t>(p * kAt45PageSize + o);
    }
    if (address.empty()) return 0;
    // A plain address must lie within 0 to size - 1.
    return static_cast<int32_t>(number_option(address, "--address", 0, family.size - 1));
}

}  // namespace pexan::cli
