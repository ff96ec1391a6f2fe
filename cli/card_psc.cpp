/*
 * Carries out the PSC steps of the two SLE families, choosing on each call between the SLE4442
 * library functions and their SLE4428 counterparts by the family's PSC length (3 bytes means
 * SLE4442). present_psc reads the error counter before and after comparing. It refuses without
 * sending anything when the count is unknown, zero, or one without last_attempt. Every refusal
 * goes through refuse_psc, which may print a JSON object before throwing. change_psc and read_psc
 * call the card directly, and power_cycle turns the power off and on again so that the card
 * forgets an accepted PSC.
 */
#include "card_psc.h"

#include <thread>

#include "cli_context.h"
#include "failures.h"
#include "json_writer.h"
#include "pexan.h"
#include "reader_session.h"

namespace pexan::cli {

namespace {

// The SLE4428 PSC is read as two bytes, while the SLE4442 branch passes 3 directly.
constexpr int16_t kSle4428PscLength = 2;

bool sle4442(const CardFamily& family) { return family.psc_bytes == 3; }

// Turns a count into the tail of a message: 2 gives "; 2 attempts left", 1 gives "; 1 attempt
// left", 0 gives the locked words, and an unknown count gives nothing.
std::string words_for(std::optional<int> left) {
    if (!left) return {};
    if (*left == 0) return "; the card is locked: no attempts left";
    return "; " + std::to_string(*left) + (*left == 1 ? " attempt left" : " attempts left");
}

[[noreturn]] void refuse_psc(const CardFamily& family, const PscPolicy& policy, const std::string& sentence,
                             bool presented, std::optional<int> left) {
    if (policy.json) {
        JsonObject json;
        json.add("card", family.name).add("presented", presented).add("accepted", false);
        print_line(add_attempts_left(json, left).str());
    }
    throw Failure(sentence);
}

// Calls step(0) once, and a second time only when the first call returns nonzero; the second
// result is then the one reported.
int16_t twice(int16_t (*step)(int16_t)) {
    const int16_t rc = step(0);
    return rc == 0 ? rc : step(0);
}

}  // namespace

JsonObject& add_attempts_left(JsonObject& json, std::optional<int> left) {
    return left ? json.add("attempts_left", int64_t{*left}) : json.add_null("attempts_left");
}

// Any nonzero return from the counter read becomes nullopt, so callers can tell an unknown count
// from zero.
std::optional<int> attempts_left(const CardFamily& family) {
    int16_t counter = 0;
    const int16_t rc = sle4442(family) ? read_counter(0, &counter) : read_counter28(0, &counter);
    if (rc != 0) return std::nullopt;
    return counter;
}

std::string attempts_words(const CardFamily& family) { return words_for(attempts_left(family)); }

std::optional<int> present_psc(const CardFamily& family, const Secret& psc, const PscPolicy& policy) {
    const std::string title = family.title;
    const std::optional<int> before = attempts_left(family);
    if (!before) {
        refuse_psc(family, policy,
                   "reading the PSC error counter of the " + title + " failed, so no PSC was presented: " +
                       describe(PEXAN_E_READ, Doing::CardRead) + no_card_hint(),
                   false, std::nullopt);
    }
    if (*before == 0)
        refuse_psc(family, policy, "the " + title + " is locked: no PSC attempts are left; no PSC was presented", false,
                   0);
    if (*before == 1 && !policy.last_attempt) {
        refuse_psc(family, policy,
                   "the " + title + " has a single PSC attempt left, and a wrong PSC would lock it for good; no PSC "
                   "was presented (give --last-attempt to present it anyway)",
                   false, 1);
    }

    const auto& bytes = psc.bytes();
    const auto length = static_cast<int16_t>(bytes.size());
    const int16_t rc = sle4442(family) ? comp_key(0, length, bytes.data()) : comp_key28(0, length, bytes.data());
    // The counter is read again whether or not the PSC was accepted, so both the returned value
    // and the refusal report the count after the attempt.
    const std::optional<int> after = attempts_left(family);
    if (rc == 0) return after;
    // When no_card_hint gives text, that text takes the place of the attempts words in the
    // sentence; the JSON object still carries the count.
    const std::string hint = no_card_hint();
    refuse_psc(family, policy,
               "presenting the PSC to the " + title + " failed: " + describe(rc, Doing::Psc) +
                   (hint.empty() ? words_for(after) : hint),
               true, after);
}

void change_psc(const CardFamily& family, const Secret& new_psc) {
    const auto& bytes = new_psc.bytes();
    const auto length = static_cast<int16_t>(bytes.size());
    const int16_t rc = sle4442(family) ? modify_key(0, length, bytes.data()) : modify_key28(0, length, bytes.data());
    if (rc != 0)
        throw Failure("writing the new PSC to the " + std::string(family.title) + " failed: " +
                      describe(rc, Doing::CardWrite) + no_card_hint());
}

std::vector<uint8_t> read_psc(const CardFamily& family) {
    std::vector<uint8_t> out(static_cast<std::size_t>(family.psc_bytes));
    const int16_t rc = sle4442(family) ? read_key(0, 3, out.data()) : read_key28(0, kSle4428PscLength, out.data());
    if (rc != 0)
        throw Failure("reading the PSC of the " + std::string(family.title) + " failed: " +
                      describe(rc, Doing::CardRead) + no_card_hint());
    return out;
}

void power_cycle() {
    if (int16_t rc = twice(power_off); rc != 0) fail("powering the card off", rc, Doing::Reader);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (int16_t rc = twice(power_on); rc != 0) fail("powering the card on", rc, Doing::Reader);
}

}  // namespace pexan::cli
