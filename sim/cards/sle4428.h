// SLE4428: 1024 bytes with a one-time protection bit per byte; the error
// counter lives at 1021 and the 2-byte PSC at 1022-1023.
//
// Rules this model chose where the chip documentation leaves a choice:
// - A fresh card is header 92 23 10 91, FF elsewhere, no byte protected.
// - Protection read (0x78) answers two bytes per address: the data byte as
//   an ordinary read shows it, then 0x01 while the byte is writable or 0x00
//   once protected (the chip's own protection bit, low = protected). The
//   counter and PSC bytes always show 0x01.
// - Write with protection (0x77) writes each byte and protects it. The
//   counter and PSC bytes take no protection bit: a request reaching 1021 is
//   refused with kAddressRange and changes nothing.
// - A write covering a protected byte, or the counter at 1021 (changed only
//   by PSC presentation), writes the other bytes; that byte keeps its value
//   and the answer is kWriteRefused if it was asked to change.
// - Reads and writes run no further than 1023: a run that would pass it is
//   refused with kAddressRange and nothing is read or written.
// - A PSC presentation clears the highest still-set counter bit, compares,
//   and restores FF only on a match. A mismatch also ends an acceptance given
//   earlier in the same power-up. It must carry exactly 2 bytes
//   (kBadRequest otherwise, no attempt used).
// - The security-memory read (0x7C) answers 3 bytes: the counter, then the
//   two PSC bytes as an ordinary read shows them (00 00 until accepted).
// - The PSC is changed by an ordinary write at 1022 after acceptance; the
//   SLE4442's change command 0x79 is unknown to this family.
// - snapshot(): the 1024 memory bytes, then 128 protection bytes with bit
//   j of byte k set while byte 8k + j is writable.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "card.h"

namespace pexan::sim::cards {

class Sle4428 final : public Card {
public:
    static constexpr uint8_t kTypeCode = 0x23;
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kCounterAddress = 1021;
    static constexpr std::size_t kPscAddress = 1022;

    struct Setup {
        std::array<uint8_t, 2> psc{0xFF, 0xFF};
        uint8_t error_counter = 0xFF;  // one bit per attempt left
    };

    Sle4428() : Sle4428(Setup{}) {}
    explicit Sle4428(const Setup& setup);

    std::string family() const override { return "sle4428"; }
    Answer handle(uint8_t command, std::span<const uint8_t> data) override;
    void power_on() override;
    void power_off() override;
    bool powered() const override { return powered_; }
    std::vector<uint8_t> snapshot() const override;

private:
    Answer read_memory(std::span<const uint8_t> data) const;
    Answer write_memory(std::span<const uint8_t> data, bool protect);
    Answer read_protection(std::span<const uint8_t> data) const;
    Answer verify(std::span<const uint8_t> data);
    Answer read_security(std::span<const uint8_t> data) const;
    uint8_t visible(std::size_t address) const;

    std::array<uint8_t, kSize> memory_{};
    std::bitset<kSize> protected_;
    bool powered_ = false;
    bool accepted_ = false;
};

}  // namespace pexan::sim::cards
