// What the issuing loop remembers of the card it has finished with, and
// whether a card found in the slot after the loop lost sight of it can be
// that card.
//
// An SLE4442 shows, without a PSC attempt: its error counter, its memory,
// and its PSC bytes, which read 00 00 00 until a PSC was accepted since the
// card was powered up. A card keeps an acceptance while it stays powered in
// the reader, so a card that reads back a PSC the loop gave it is the card
// the loop worked on; a card that went out and came back in, or another one,
// reads 00 00 00. So does the card the loop worked on once the reader was
// unplugged, which powers it down: with its counter full, only the PSC the
// loop gave it tells it from another card with the same data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cardtool {

using PscBytes = std::array<uint8_t, 3>;
// Address 0 on: the header, the manufacturer's area and the card number at 36.
inline constexpr std::size_t kIdentityBytes = 48;
using IdentityBytes = std::array<uint8_t, kIdentityBytes>;

// What the loop reads of a card before it presents anything.
struct CardReading {
    int16_t attempts = 0;  // set bits of the error counter
    PscBytes psc{};        // 00 00 00 unless a PSC was accepted since power-up
    IdentityBytes data{};
};

// One state the finished card may be left in.
struct LeftState {
    int16_t attempts = 0;
    bool accepted = false;   // a PSC the loop gave it is accepted since power-up
    bool presented = false;  // the loop presented a PSC to it, or wrote one
};

enum class Verdict {
    Same,       // it reads back a PSC the loop gave the finished card
    Other,      // not the finished card, or one that was never presented anything
    CannotTell, // reads like the finished card, which was presented a PSC
    Probe,      // reads like the finished card powered down since: probe_psc() tells
};

class FinishedCard {
public:
    // A card that failed the SLE4442 test: nothing was presented to it.
    FinishedCard() = default;
    // An SLE4442 read as `data` before anything was presented to it.
    explicit FinishedCard(const IdentityBytes& data) : sle4442_(true), data_(data) {}

    // A PSC the card may hold now (presented and accepted, or written).
    void given(const PscBytes& psc);
    // Adds a state it may be in now; at most three are kept.
    void may_be(LeftState state);

    bool sle4442() const { return sle4442_; }

    // Whether the SLE4442 read as `slot` can be this card.
    Verdict judge(const CardReading& slot) const;
    // For Verdict::Probe: the new PSC the loop gave this card. This card
    // accepts it, which restores its counter; another card refuses it and
    // has two attempts left. (Should a change have failed to take, this card
    // too holds the old PSC, which the loop presents next.)
    const PscBytes& probe_psc() const { return given_[1]; }

private:
    bool sle4442_ = false;
    IdentityBytes data_{};
    std::array<PscBytes, 2> given_{};
    std::size_t given_count_ = 0;
    std::array<LeftState, 3> states_{};
    std::size_t state_count_ = 0;
};

}  // namespace cardtool
