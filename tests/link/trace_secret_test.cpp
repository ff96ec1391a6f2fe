// Which bytes of a request or an answer the wire trace must hide.
#include <gtest/gtest.h>

#include <vector>

#include "trace.h"

namespace {

using pexan::trace::secret_answer_bytes;
using pexan::trace::secret_request_bytes;
using Bits = std::vector<bool>;

// Each case pairs a command and its data with the expected mask, where true marks a byte to hide.
// The SLE4428 write from 0x03FC with length 4 hides only its last two bytes, those at 0x03FE and
// 0x03FF. A write from 0x03F0, or an SLE4442 write at 0x03FE, hides nothing.
TEST(TraceSecrets, RequestsHideThePscAndNothingElse) {
    const struct {
        const char* what;
        uint8_t command;
        std::vector<uint8_t> data;
        Bits secret;
    } cases[] = {
        {"verify", 0x7A, {0x25, 0, 0, 3, 1, 2, 3}, {0, 0, 0, 0, 1, 1, 1}},
        {"SLE4442 change", 0x79, {0x25, 0, 0, 3, 1, 2, 3}, {0, 0, 0, 0, 1, 1, 1}},
        {"SLE4428 verify", 0x7A, {0x23, 0, 0, 2, 1, 2}, {0, 0, 0, 0, 1, 1}},
        {"SLE4428 write over its PSC", 0x75, {0x23, 0, 0x03, 0xFC, 0, 4, 9, 9, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"SLE4428 write below it", 0x75, {0x23, 0, 0x03, 0xF0, 0, 2, 9, 9}, Bits(8, false)},
        {"SLE4442 write at 1022", 0x75, {0x25, 0, 0x03, 0xFE, 0, 2, 9, 9}, Bits(8, false)},
        {"status", 0x74, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(secret_request_bytes(c.command, c.data), c.secret) << c.what;
}

// The third argument is the answer's length. The SLE4442 0x7C answer keeps its first byte and
// hides three. The same 0x76 read from 0x03FC hides the last two bytes on the SLE4428 and nothing
// on the SLE4442.
TEST(TraceSecrets, AnswersHideThePscAndNothingElse) {
    const std::vector<uint8_t> sle4442{0x25, 0};
    const std::vector<uint8_t> sle4428_tail{0x23, 0, 0x03, 0xFC, 0, 4};
    const std::vector<uint8_t> sle4442_read{0x25, 0, 0x03, 0xFC, 0, 4};
    EXPECT_EQ(secret_answer_bytes(0x7C, sle4442, 4), (Bits{0, 1, 1, 1}));  // the counter stays
    EXPECT_EQ(secret_answer_bytes(0x76, sle4428_tail, 4), (Bits{0, 0, 1, 1}));
    EXPECT_EQ(secret_answer_bytes(0x76, sle4442_read, 4), Bits(4, false));
    EXPECT_EQ(secret_answer_bytes(0x74, {}, 0), Bits{});
}

}  // namespace
