// SLE4442: 256-byte main memory, 32-bit protection memory over bytes 0-31,
// security memory (error counter, 3-byte PSC).
//
// Rules this model chose where the chip documentation leaves a choice:
// - Protection read (0x78) answers the protection memory packed little-endian
//   by bit: bit j of byte k covers address 8k + j. A bit reads 1 while its
//   byte is writable and 0 once it is protected. Up to 4 bytes are asked for;
//   a larger length is refused with kAddressRange.
// - Setting a protection bit (0x77) needs the byte's current value: each byte
//   whose presented value matches gets protected, the others do not, and the
//   answer is kWriteRefused when any did not match.
// - A write that covers a protected byte writes the other bytes; the
//   protected byte keeps its value. The reader reads its write back, so the
//   answer is kWriteRefused when a protected byte was asked to change and
//   kOk when it was given its current value.
// - Reads and writes run no further than address 255: a run that would pass
//   it is refused with kAddressRange and nothing is read or written (the
//   chip's addresses are 8 bits; it does not wrap).
// - A PSC presentation clears the highest still-set counter bit (07, 03, 01,
//   00), compares, and restores 07 only on a match. A mismatch also ends an
//   acceptance given earlier in the same power-up.
// - PSC requests must carry exactly 3 bytes (kBadRequest otherwise, no
//   attempt used). Nothing is written before a PSC was accepted in the
//   current power-up (kWriteRefused); a locked card answers kCardLocked to
//   every presentation.
// - The security-memory read (0x7C) answers 4 bytes: counter, then the PSC,
//   which reads 00 00 00 until accepted.
// - snapshot(): 256 main-memory bytes, the 4 protection bytes, the counter,
//   the 3 PSC bytes (264 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "card.h"

namespace pexan::sim::cards {

class Sle4442 final : public Card {
public:
    static constexpr uint8_t kTypeCode = 0x25;

    struct Setup {
        std::array<uint8_t, 3> psc{0xFF, 0xFF, 0xFF};
        uint8_t error_counter = 0x07;  // bits 0-2: one per attempt left
        std::optional<std::array<uint8_t, 8>> number;  // at address 36, else FF
    };

    Sle4442() : Sle4442(Setup{}) {}
    explicit Sle4442(const Setup& setup);

    std::string family() const override { return "sle4442"; }
    Answer handle(uint8_t command, std::span<const uint8_t> data) override;
    void power_on() override;
    void power_off() override;
    bool powered() const override { return powered_; }
    std::vector<uint8_t> snapshot() const override;

private:
    Answer read_memory(std::span<const uint8_t> data) const;
    Answer write_memory(std::span<const uint8_t> data);
    Answer read_protection(std::span<const uint8_t> data) const;
    Answer write_protection(std::span<const uint8_t> data);
    Answer verify(std::span<const uint8_t> data);
    Answer change_psc(std::span<const uint8_t> data);
    Answer read_security(std::span<const uint8_t> data) const;
    bool is_protected(std::size_t address) const;

    std::array<uint8_t, 256> main_{};
    uint32_t protection_ = 0xFFFFFFFF;  // bit i set: byte i still writable
    uint8_t error_counter_ = 0x07;
    std::array<uint8_t, 3> psc_{};
    bool powered_ = false;
    bool accepted_ = false;
};

}  // namespace pexan::sim::cards
