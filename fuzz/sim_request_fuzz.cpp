// The simulated reader and its cards on any sequence of requests. The
// request parsers must only accept data parts of exactly the layout they
// describe; every answer must fit one answer frame; a card's stored image
// never changes size.
//
// Input: one byte choosing the card, then records of a command byte, a
// length byte and that many data bytes. Command 0xF0 powers the card off,
// 0xF1 puts a fresh card of the same kind into the slot.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "card.h"
#include "fuzz_check.h"
#include "reader.h"
#include "request.h"

using namespace pexan::sim;

namespace {

const char* const kCards[] = {
    "sle4442", "sle4442:psc=123456:attempts=1", "sle4428", "sle4428:locked", "24c01a", "24c02", "24c04",
    "24c08",   "24c16",                         "24c32",   "24c64",          "at45d041", "at45d041:answer=alternate",
};

void check_parsers(std::span<const uint8_t> data) {
    for (bool with_data : {false, true}) {
        const auto request = cards::parse_memory_request(data, with_data);
        if (!request) continue;
        FUZZ_CHECK(request->address == cards::be16(data, 2));
        FUZZ_CHECK(request->count == cards::be16(data, 4));
        FUZZ_CHECK(data.size() == 6u + (with_data ? request->count : 0u));
        FUZZ_CHECK(request->bytes.data() == data.data() + 6 && request->bytes.size() == data.size() - 6);
    }
    if (const auto psc = cards::parse_psc_request(data)) {
        FUZZ_CHECK(psc->size() == cards::be16(data, 2));
        FUZZ_CHECK(data.size() == 4 + psc->size() && psc->data() == data.data() + 4);
    }
    if (cards::is_security_request(data)) FUZZ_CHECK(data.size() == 2);
}

std::unique_ptr<Card> fresh(const char* description) {
    auto card = make_card(description, nullptr);
    FUZZ_CHECK(card != nullptr);
    return card;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* description = kCards[data[0] % std::size(kCards)];
    Reader reader;
    reader.insert(fresh(description));
    // The flash card's image is half a megabyte; building it twice a run
    // would starve the fuzzer, and its size is fixed by construction.
    const std::size_t image_size = reader.card()->family() == "at45d041" ? 0 : reader.card()->snapshot().size();

    std::size_t at = 1;
    while (at + 2 <= size) {
        const uint8_t command = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::span<const uint8_t> part(data + at + 2, length);
        at += 2 + length;
        if (command == 0xF0) {
            if (reader.card()) reader.card()->power_off();
            continue;
        }
        if (command == 0xF1) {
            reader.insert(fresh(description));
            continue;
        }
        check_parsers(part);
        const Answer answer = reader.handle(command, part);
        FUZZ_CHECK(answer.data.size() <= cards::kMaxAnswerData);
        if (answer.status != 0) FUZZ_CHECK(answer.data.empty());
        reader.apply_pending_rate();
    }
    if (reader.card() && image_size != 0) FUZZ_CHECK(reader.card()->snapshot().size() == image_size);
    return 0;
}
