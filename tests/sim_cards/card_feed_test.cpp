// The simulated operator who hands the cards of a feed in and out.
#include <gtest/gtest.h>

#include "card_feed.h"

namespace pexan::sim {
namespace {

using Action = CardFeed::Action;
// Command bytes handed to observe: a status poll and a read.
constexpr uint8_t kStatus = 0x74;
constexpr uint8_t kRead = 0x76;

// An endless feed of sle4442 cards, with the first card already reported as inserted, so each test
// starts with a card in the slot.
CardFeed endless(bool swap_during_faults = false) {
    CardFeed feed;
    feed.set_endless("sle4442");
    feed.set_swap_during_faults(swap_during_faults);
    feed.inserted();
    return feed;
}

// A non-status request marks the card as worked on. Before that, status polls do not count; after
// it, the second status poll removes the card.
TEST(CardFeed, TakesAFinishedCardOutAfterTwoPolls) {
    CardFeed feed = endless();
    EXPECT_EQ(feed.observe(kStatus, true, true), Action::None);
    EXPECT_EQ(feed.observe(kRead, true, true), Action::None);
    EXPECT_EQ(feed.observe(kStatus, true, true), Action::None);
    EXPECT_EQ(feed.observe(kStatus, true, true), Action::Remove);
}

// The operator cannot see whether the host got the answer.
TEST(CardFeed, PutsTheNextCardInAfterAnyNoCardAnswer) {
    // Whether the host got the answer is irrelevant here, so both values must give the same
    // actions.
    for (bool answered : {true, false}) {
        CardFeed feed = endless();
        EXPECT_EQ(feed.observe(kRead, false, answered), Action::None) << "only a poll finds the slot empty";
        EXPECT_EQ(feed.observe(kStatus, false, answered), Action::Insert);
    }
    // A default feed has no cards to offer and never inserts.
    CardFeed empty;
    EXPECT_EQ(empty.observe(kStatus, false, true), Action::None) << "nothing left to hand in";
}

// Only lost status answers on a worked-on card count. Only every other such loss swaps, and the
// loss that leaves the card in is not counted toward the two polls that follow it.
TEST(CardFeed, SwapsAFinishedCardAtEveryOtherLostStatusAnswerOnlyWhenAsked) {
    CardFeed swapping = endless(true);
    EXPECT_EQ(swapping.observe(kStatus, true, false), Action::None) << "not yet worked on";
    EXPECT_EQ(swapping.observe(kRead, true, false), Action::None) << "only status polls";
    EXPECT_EQ(swapping.observe(kStatus, true, false), Action::Swap);
    swapping.inserted();
    EXPECT_EQ(swapping.observe(kRead, true, true), Action::None);
    EXPECT_EQ(swapping.observe(kStatus, true, false), Action::None) << "every other loss leaves the card in";
    EXPECT_EQ(swapping.observe(kStatus, true, true), Action::None) << "for two more polls";
    EXPECT_EQ(swapping.observe(kStatus, true, true), Action::Remove);
    swapping.inserted();
    EXPECT_EQ(swapping.observe(kRead, true, true), Action::None);
    EXPECT_EQ(swapping.observe(kStatus, true, false), Action::Swap);

    // Without swapping, lost answers count as ordinary polls, so two of them remove the card.
    CardFeed patient = endless(false);
    EXPECT_EQ(patient.observe(kRead, true, true), Action::None);
    EXPECT_EQ(patient.observe(kStatus, true, false), Action::None);
    EXPECT_EQ(patient.observe(kStatus, true, false), Action::Remove) << "a lost answer still counts as a poll";
}

TEST(CardFeed, GivesUpOnACardTheHostNeverWorksOn) {
    CardFeed feed = endless();
    // A card that is never worked on is removed at the tenth status poll. The ASSERT stops at the
    // first early action and shows its poll number.
    for (int poll = 1; poll < 10; ++poll) ASSERT_EQ(feed.observe(kStatus, true, true), Action::None) << poll;
    EXPECT_EQ(feed.observe(kStatus, true, true), Action::Remove);
}

}  // namespace
}  // namespace pexan::sim
