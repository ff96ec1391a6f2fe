/*
 * Serves status, read and write requests for a simulated AT45D041 card. Only written pages are
 * kept, in a map keyed by page number, and every byte is addressed by one linear number, page *
 * 264 + offset. handle checks the command, the type code and the supply, then dispatches. The
 * answer mode overrides what reads and status requests return.
 */
#include "at45d041.h"

#include <algorithm>
#include <optional>

#include "request.h"
#include "status.h"

namespace pexan::sim::cards {

namespace {
constexpr std::size_t kTotal = At45d041::kPages * At45d041::kPageSize;

struct Run {
    std::size_t start = 0;  // linear byte number: page * 264 + offset
    std::size_t count = 0;
};

// Code, page, offset, count [, data]; nullopt for a malformed request.
// `in_range` tells whether the page and the offset exist.
std::optional<Run> parse_run(std::span<const uint8_t> data, bool with_data, bool* in_range) {
    // A request holds at least code, page hi/lo, offset hi/lo and count; a write must carry
    // exactly count more bytes, so a count of 3 needs 9 bytes.
    if (data.size() < 6) return std::nullopt;
    const std::size_t count = data[5];
    if (data.size() != (with_data ? 6 + count : 6u)) return std::nullopt;
    const std::size_t page = be16(data, 1);
    const std::size_t offset = be16(data, 3);
    *in_range = page < At45d041::kPages && offset < At45d041::kPageSize;
    // Page 1, offset 10 gives linear byte 274.
    return Run{page * At45d041::kPageSize + offset, count};
}
}  // namespace

void At45d041::power_on() {
    powered_ = true;
    // Resetting the count here makes the Alternate cycle begin again at FF after each power-up.
    status_reads_ = 0;
}

Answer At45d041::handle(uint8_t command, std::span<const uint8_t> data) {
    if (!is_card_command(command)) return {status::kUnknownCommand, {}};
    if (data.empty()) return {status::kBadRequest, {}};
    if (data[0] != kTypeCode) return {status::kWrongCardType, {}};
    if (!powered_) power_on();
    switch (command) {
    case 0x75: return write(data);
    case 0x76: return read(data);
    case 0x7D: return read_status(data);
    default: return {status::kUnknownCommand, {}};
    }
}

Answer At45d041::read_status(std::span<const uint8_t> data) {
    if (data.size() != 1) return {status::kBadRequest, {}};
    switch (mode_) {
    case Mode::Zero: return {status::kOk, {0x00}};
    case Mode::Ff: return {status::kOk, {0xFF}};
    case Mode::Alternate: {
        static constexpr uint8_t kCycle[] = {0xFF, 0x00, kReady};
        // The post-increment walks reads 0, 1, 2 through FF, 00, 9C and then starts over.
        return {status::kOk, {kCycle[status_reads_++ % std::size(kCycle)]}};
    }
    case Mode::Ready: break;
    }
    return {status::kOk, {kReady}};
}

uint8_t At45d041::byte_at(std::size_t linear) const {
    if (mode_ == Mode::Zero) return 0x00;
    if (mode_ == Mode::Ff) return 0xFF;
    const auto page = pages_.find(linear / kPageSize);
    // A page never written reads FF without being added to the map.
    return page == pages_.end() ? 0xFF : page->second[linear % kPageSize];
}

Answer At45d041::read(std::span<const uint8_t> data) const {
    bool in_range = false;
    const auto run = parse_run(data, false, &in_range);
    // The answer size limit is checked before the address, so an oversized count answers
    // kBadRequest even at a bad page.
    if (!run || run->count > kMaxAnswerData) return {status::kBadRequest, {}};
    if (!in_range) return {status::kAddressRange, {}};
    std::vector<uint8_t> out;
    // The modulo wraps a read past the last byte to page 0: start 540670 with count 4 reads
    // 540670, 540671, 0 and 1.
    for (std::size_t i = 0; i < run->count; ++i) out.push_back(byte_at((run->start + i) % kTotal));
    return {status::kOk, std::move(out)};
}

Answer At45d041::write(std::span<const uint8_t> data) {
    bool in_range = false;
    const auto run = parse_run(data, true, &in_range);
    if (!run) return {status::kBadRequest, {}};
    // The whole run is checked before anything is stored: page 2047, offset 260 gives start
    // 540668, and a count of 5 reaches 540673 > 540672, so nothing is written.
    if (!in_range || run->start + run->count > kTotal) return {status::kAddressRange, {}};
    if (mode_ == Mode::Zero || mode_ == Mode::Ff) return {status::kOk, {}};
    for (std::size_t i = 0; i < run->count; ++i) {
        const std::size_t linear = run->start + i;
        auto [page, fresh] = pages_.try_emplace(linear / kPageSize);
        // A newly created page starts as FF so its untouched bytes keep reading as unwritten.
        if (fresh) page->second.fill(0xFF);
        page->second[linear % kPageSize] = data[6 + i];
    }
    return {status::kOk, {}};
}

std::vector<uint8_t> At45d041::snapshot() const {
    // Pages absent from the map stay FF; each stored page is copied to number * 264.
    std::vector<uint8_t> out(kTotal, 0xFF);
    for (const auto& [number, page] : pages_) {
        std::copy(page.begin(), page.end(), out.begin() + static_cast<std::ptrdiff_t>(number * kPageSize));
    }
    return out;
}

}  // namespace pexan::sim::cards
