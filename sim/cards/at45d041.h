// AT45D041 serial flash card: 2048 pages of 264 bytes and a status register.
// Only written pages are stored; unwritten bytes read FF.
//
// Requests (type code 0x15 first): status read 0x7D (just the code), read
// 0x76 and write 0x75 (code, page hi/lo, offset hi/lo, count as one byte
// [, count data bytes]). Rules this model chose:
// - A run continues from offset 263 at offset 0 of the next page. A read
//   running past page 2047 continues at page 0, as the chip's continuous
//   read does; a write that would pass page 2047 is refused with
//   kAddressRange and writes nothing (the reader programs page by page and
//   has no page 2048).
// - Page above 2047 or offset above 263: kAddressRange. A count of 0 reads
//   or writes nothing and answers kOk.
// - Answer modes, for the card tests: Ready reads 0x9C. Zero and Ff are a
//   missing or dead chip: the status and every data byte read that value and
//   writes are lost, yet every answer is kOk (the reader cannot tell).
//   Alternate is a flaky contact: the status reads FF, 00, 9C, FF, ... one
//   value per status read, starting over at each power-up; memory works.
// - snapshot(): all 540672 bytes, page by page.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "card.h"

namespace pexan::sim::cards {

class At45d041 final : public Card {
public:
    static constexpr uint8_t kTypeCode = 0x15;
    static constexpr std::size_t kPages = 2048;
    static constexpr std::size_t kPageSize = 264;
    static constexpr uint8_t kReady = 0x9C;

    enum class Mode { Ready, Zero, Ff, Alternate };

    explicit At45d041(Mode mode = Mode::Ready) : mode_(mode) {}

    std::string family() const override { return "at45d041"; }
    Answer handle(uint8_t command, std::span<const uint8_t> data) override;
    void power_on() override;
    void power_off() override { powered_ = false; }
    bool powered() const override { return powered_; }
    std::vector<uint8_t> snapshot() const override;

private:
    using Page = std::array<uint8_t, kPageSize>;

    Answer read_status(std::span<const uint8_t> data);
    Answer read(std::span<const uint8_t> data) const;
    Answer write(std::span<const uint8_t> data);
    uint8_t byte_at(std::size_t linear) const;

    Mode mode_;
    std::map<std::size_t, Page> pages_;
    std::size_t status_reads_ = 0;
    bool powered_ = false;
};

}  // namespace pexan::sim::cards
