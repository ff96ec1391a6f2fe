// Telling the card the issuing loop finished with from the card now in the
// slot, by what both show without a PSC attempt, or else by the new PSC it
// was given.
#include <gtest/gtest.h>

#include <ostream>

#include "card_identity.h"

namespace cardtool {
namespace {

const PscBytes kOld{0xFF, 0xFF, 0xFF};
const PscBytes kNew{0x12, 0xAB, 0x56};
const PscBytes kNone{};

IdentityBytes data(uint8_t card_number) {
    IdentityBytes bytes{};
    bytes.fill(0xFF);
    bytes[36] = card_number;
    return bytes;
}

FinishedCard issued() {
    FinishedCard card(data(1));
    card.given(kOld);
    card.given(kNew);
    card.may_be({3, true, true});
    return card;
}

FinishedCard refused() {
    FinishedCard card(data(1));
    card.given(kOld);
    card.may_be({2, false, true});
    return card;
}

// Refused, or its verification request never reached it.
FinishedCard maybe_never_presented() {
    FinishedCard card(data(1));
    card.given(kOld);
    card.may_be({3, true, true});
    card.may_be({3, false, false});
    return card;
}

// Changed, then powered down before the new PSC was proved.
FinishedCard changed_then_powered_down() {
    FinishedCard card(data(1));
    card.given(kOld);
    card.given(kNew);
    card.may_be({3, false, true});
    return card;
}

FinishedCard issued_with_the_old_psc_again() {
    FinishedCard card(data(1));
    card.given(kOld);
    card.given(kOld);
    card.may_be({3, true, true});
    return card;
}

FinishedCard issued_with_zero_psc() {
    FinishedCard card(data(1));
    card.given(kOld);
    card.given(kNone);
    card.may_be({3, true, true});
    return card;
}

struct Case {
    const char* name;
    FinishedCard done;
    CardReading slot;
    Verdict verdict;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Identity : public ::testing::TestWithParam<Case> {};

TEST_P(Identity, Verdict) { EXPECT_EQ(GetParam().done.judge(GetParam().slot), GetParam().verdict); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Identity,
    ::testing::Values(
        Case{"FailedTheSle4442Test", FinishedCard(), {3, kNone, data(1)}, Verdict::Other},
        Case{"IssuedStillAccepted", issued(), {3, kNew, data(1)}, Verdict::Same},
        Case{"IssuedAcceptedWithTheOldPsc", issued(), {3, kOld, data(1)}, Verdict::Same},
        Case{"AcceptedWithAPscNeverGiven", issued(), {3, {1, 2, 3}, data(1)}, Verdict::Other},
        // The issued card powered down since (reader unplugged), or a fresh
        // card with the same data: only the new PSC tells.
        Case{"IssuedPoweredDownOrAFreshCard", issued(), {3, kNone, data(1)}, Verdict::Probe},
        Case{"ChangedPoweredDownOrAFreshCard", changed_then_powered_down(), {3, kNone, data(1)}, Verdict::Probe},
        Case{"FreshCardWithAnotherNumber", issued(), {3, kNone, data(2)}, Verdict::Other},
        // A power loss gives back no attempt nor takes one.
        Case{"IssuedCannotHaveFewerAttempts", issued(), {2, kNone, data(1)}, Verdict::Other},
        // The old PSC the loop presents next is then the same probe.
        Case{"NewPscSameAsTheOld", issued_with_the_old_psc_again(), {3, kNone, data(1)}, Verdict::Other},
        Case{"OtherCardNumber", refused(), {2, kNone, data(2)}, Verdict::Other},
        Case{"RefusedOrTheSameCounter", refused(), {2, kNone, data(1)}, Verdict::CannotTell},
        Case{"FreshCardAfterARefusedOne", refused(), {3, kNone, data(1)}, Verdict::Other},
        Case{"AsFoundBeforeAnythingReachedIt", maybe_never_presented(), {3, kNone, data(1)}, Verdict::Other},
        Case{"ZeroPscHidesTheAcceptance", issued_with_zero_psc(), {3, kNone, data(1)}, Verdict::Probe}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cardtool
