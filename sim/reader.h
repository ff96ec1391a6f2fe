// The simulated reader: its own commands, its memory and line rate, and the
// card slot. Pure logic; the transports feed it decoded requests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "card.h"

namespace pexan::sim {

class Reader {
public:
    Reader();

    // Answers one request (command byte and data part).
    Answer handle(uint8_t command, std::span<const uint8_t> data);

    // Card slot.
    void insert(std::unique_ptr<Card> card);
    std::unique_ptr<Card> remove();
    // The reader lost its supply (unplugged): the card in the slot is powered
    // down with it and comes back from a fresh reset.
    void lose_power();
    Card* card() const { return card_.get(); }

    // The rate the reader's UART runs at.
    int32_t line_rate() const { return line_rate_; }
    void set_line_rate(int32_t rate) { line_rate_ = rate; }

    // A rate change takes effect once its answer is on the line.
    void apply_pending_rate();

    std::string version() const { return version_; }

    // Card requests answered since the card went in (for the feed).
    uint64_t card_requests() const { return card_requests_; }

private:
    Answer card_request(uint8_t command, std::span<const uint8_t> data);

    std::unique_ptr<Card> card_;
    std::vector<uint8_t> memory_;  // the reader's own memory; 0x0200 holds the rate code
    int32_t line_rate_ = 9600;
    std::optional<int32_t> pending_rate_;
    std::string version_ = "SIM-READER V2.10";
    uint64_t card_requests_ = 0;
};

// The rate for a reader rate code (0-9), or nullopt.
std::optional<int32_t> rate_for_code(uint8_t code);

}  // namespace pexan::sim
