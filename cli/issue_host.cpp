/*
 * Stands in for the issuing loop's window without a display. Message texts are kept in
 * last_message_, a log call only sets a flag, the timer is two stored fields that the caller's run
 * loop reads, and pauses really sleep. After each tick the caller drains what the loop left
 * through take_logged and take_error_counter, and each of these resets its state. The PSC texts
 * are held as the text hex() returns and are passed to wipe when the host is destroyed.
 */
#include "issue_host.h"

#include <cerrno>
#include <ctime>
#include <algorithm>
#include <utility>

#include "texts.h"

namespace pexan::cli {

HeadlessHost::HeadlessHost(const Secret& old_psc, const Secret& new_psc)
    : old_text_(old_psc.hex()), new_text_(new_psc.hex()) {}

// Both PSC texts go through wipe before the strings are freed.
HeadlessHost::~HeadlessHost() {
    wipe(old_text_);
    wipe(new_text_);
}

void HeadlessHost::plain_message(const std::string& text) { last_message_ = text; }

void HeadlessHost::information_box(const std::string& text) { last_message_ = text; }

void HeadlessHost::append_log(const std::string&) { logged_ = true; }

// Returns the flag and clears it in one step, so a logged line is reported by at most one call.
bool HeadlessHost::take_logged() { return std::exchange(logged_, false); }

void HeadlessHost::pause_ms(int32_t ms) {
    // Splits ms into whole seconds and nanoseconds; for example, 1500 gives 1 s and 500000000 ns.
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the time still left into left, so a wait cut short by a signal resumes for
    // only the remainder; any other error ends the pause.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::string HeadlessHost::take_error_counter() {
    std::string counter;
    // The failure messages with a count are a fixed prefix and the count.
    for (const char* prefix : {cardtool::text::kVerifyFailedPrefix, cardtool::text::kChangeFailedPrefix}) {
        const std::string p = prefix;
        // Only a message that starts with one of the prefixes yields a counter; any other message
        // leaves it empty.
        if (last_message_.compare(0, p.size(), p) == 0) counter = last_message_.substr(p.size());
    }
    // The count is the digits that follow the prefix.
    const auto digits_end = std::find_if(counter.begin(), counter.end(), [](char c) { return c < '0' || c > '9'; });
    // Cuts at the first non-digit; for example, a tail of "3)" keeps "3", and a tail with no
    // leading digit gives "".
    counter.erase(digits_end, counter.end());
    // Cleared so that a later card with no failure message cannot pick up this count.
    last_message_.clear();
    return counter;
}

}  // namespace pexan::cli
