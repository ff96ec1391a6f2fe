/*
 * Moves card memory through the family's read and write calls in slices of at most family.slice
 * bytes. The progress bar advances after each slice. At the first nonzero return it throws
 * Failure, giving the address where that slice began.
 */
#include "card_transfer.h"

#include <algorithm>
#include <cstdio>

#include "failures.h"
#include "progress_bar.h"
#include "reader_session.h"

namespace pexan::cli {

// On the AT45D041 the linear address is split by 264, so 3176 gives "page 12 offset 8"; other
// families print at least four capital hex digits, so 256 gives "0x0100".
std::string address_words(const CardFamily& family, int32_t address) {
    char text[48];
    if (family.is_at45())
        std::snprintf(text, sizeof text, "page %d offset %d", address / kAt45PageSize, address % kAt45PageSize);
    else
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(address));
    return text;
}

std::vector<uint8_t> read_card(const CardFamily& family, int32_t address, int32_t length) {
    std::vector<uint8_t> out(static_cast<std::size_t>(length));
    const auto total = static_cast<uint64_t>(length);
    ProgressBar bar("reading", total, ProgressBar::wanted(total));
    for (int32_t done = 0; done < length;) {
        // With a slice of 64 and 150 bytes, the calls take 64, 64 and 22 bytes at offsets 0, 64
        // and 128.
        const int32_t part = std::min(family.slice, length - done);
        const int16_t rc = family.read(address + done, part, out.data() + done);
        if (rc != 0) {
            // The bar is finished before throwing, so it is closed whichever way the loop ends.
            bar.finish();
            throw Failure("reading the " + std::string(family.title) + " at " + address_words(family, address + done) +
                          " failed: " + describe(rc, Doing::CardRead) + no_card_hint());
        }
        done += part;
        bar.update(static_cast<uint64_t>(done));
    }
    return out;
}

void write_card(const CardFamily& family, int32_t address, std::span<const uint8_t> data) {
    const auto length = static_cast<int32_t>(data.size());
    const auto total = static_cast<uint64_t>(length);
    ProgressBar bar("writing", total, ProgressBar::wanted(total));
    for (int32_t done = 0; done < length;) {
        const int32_t part = std::min(family.slice, length - done);
        const int16_t rc = family.write(address + done, part, data.data() + done);
        if (rc != 0) {
            bar.finish();
            std::string sentence = "writing the " + std::string(family.title) + " at " +
                                   address_words(family, address + done) + " failed: " +
                                   describe(rc, Doing::CardWrite);
            const std::string hint = no_card_hint();
            // The SLE note is added only when no_card_hint gives no text.
            if (hint.empty() && family.is_sle()) sentence += " (an SLE card takes writes only after its PSC was accepted, and never on protected bytes)";
            throw Failure(sentence + hint);
        }
        done += part;
        bar.update(static_cast<uint64_t>(done));
    }
}

}  // namespace pexan::cli
