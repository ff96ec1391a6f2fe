// Chunk planning as plain data: which requests, at which addresses, with
// which counts, into which offsets.
#include <gtest/gtest.h>

#include "at45d041.h"
#include "card_ops.h"
#include "chunk_plan.h"
#include "pexan.h"

namespace pexan {
namespace {

// Inputs of one plan and what to expect of its last chunk; the loop checks every earlier chunk
// against size.
struct PlanCase {
    const char* what;
    uint16_t address;
    int16_t length;
    uint16_t size;
    std::size_t requests;
    uint16_t last_address;
    uint16_t last_count;
};
// Lets gtest name a failing parameter by its label instead of dumping the struct's bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.what; }

class PlanChunks : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanChunks, FullChunksThenTheRestAtConsecutiveAddresses) {
    const PlanCase& c = GetParam();
    const auto plan = plan_chunks(c.address, c.length, c.size);
    ASSERT_EQ(plan.size(), c.requests) << c.what;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // The cast to uint16_t makes the expected address wrap the same way the 16-bit address
        // field does.
        EXPECT_EQ(plan[i].address, static_cast<uint16_t>(c.address + i * c.size)) << c.what << " chunk " << i;
        EXPECT_EQ(plan[i].offset, i * c.size) << c.what << " chunk " << i;
        if (i + 1 < plan.size()) {
            EXPECT_EQ(plan[i].count, c.size) << c.what << " chunk " << i;
        }
    }
    EXPECT_EQ(plan.back().address, c.last_address) << c.what;
    EXPECT_EQ(plan.back().count, c.last_count) << c.what;
}

// The table implies read chunks of 48, write chunks of 44 and SLE4428 protection-read chunks of 24
// addresses. For example, 1024 / 24 gives 42 full chunks and a last one of 16 at 1008. The longest
// read, 32767, is 682 chunks of 48 and a last one of 31 at 32736, and 65530 + 48 wraps to 42.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanChunks,
    ::testing::Values(PlanCase{"read 48", 0, 48, kReadChunk, 1, 0, 48},
                      PlanCase{"read 49", 10, 49, kReadChunk, 2, 58, 1},
                      PlanCase{"read 96", 0, 96, kReadChunk, 2, 48, 48},
                      PlanCase{"write 44", 0, 44, kWriteChunk, 1, 0, 44},
                      PlanCase{"write 45", 0, 45, kWriteChunk, 2, 44, 1},
                      PlanCase{"length 0 is one empty request", 7, 0, kReadChunk, 1, 7, 0},
                      PlanCase{"SLE4442 read of all 256", 0, 256, kReadChunk, 6, 240, 16},
                      PlanCase{"SLE4442 write of all 256", 0, 256, kWriteChunk, 6, 220, 36},
                      PlanCase{"SLE4428 read of all 1024", 0, 1024, kReadChunk, 22, 1008, 16},
                      PlanCase{"SLE4428 write of all 1024", 0, 1024, kWriteChunk, 24, 1012, 12},
                      PlanCase{"SLE4428 protection read of 1024", 0, 1024, kProtectionReadChunk, 43, 1008, 16},
                      PlanCase{"SLE4428 protection read of 30", 100, 30, kProtectionReadChunk, 2, 124, 6},
                      PlanCase{"EEPROM read of 100", 0, 100, kReadChunk, 3, 96, 4},
                      PlanCase{"EEPROM write of 100", 0, 100, kWriteChunk, 3, 88, 12},
                      PlanCase{"longest read", 0, 32767, kReadChunk, 683, 32736, 31},
                      PlanCase{"address field wraps at 16 bits", 65530, 50, kReadChunk, 2, 42, 2}));

// A negative length yields an empty plan rather than a single empty request.
TEST(PlanChunks, NegativeLengthPlansNothing) { EXPECT_TRUE(plan_chunks(0, -1, kReadChunk).empty()); }

// Chunk fields read as page, offset in page, count, and output offset. A chunk may run past a
// page's 264 bytes (240 + 48 = 288), and the next chunk then starts 24 bytes into the following
// page.
TEST(PlanAt45Chunks, ChunkRunsOverThePageEndAndTheNextStartsOnTheFollowingPage) {
    const std::vector<At45Chunk> expected{{0, 240, 48, 0}, {1, 24, 48, 48}, {1, 72, 4, 96}};
    EXPECT_EQ(plan_at45_chunks(0, 240, 100, kAt45ReadChunk), expected);
}

TEST(PlanAt45Chunks, WriteOf100IsTwoFullChunksAndTwelve) {
    const std::vector<At45Chunk> expected{{5, 0, 44, 0}, {5, 44, 44, 44}, {5, 88, 12, 88}};
    EXPECT_EQ(plan_at45_chunks(5, 0, 100, kAt45WriteChunk), expected);
}

TEST(PlanAt45Chunks, WholeCardEndsAtTheLastPage) {
    // 2048 pages of 264 bytes are 540672 bytes, that is 11264 chunks of 48. The last chunk starts
    // at offset 216 of page 2047 (216 + 48 = 264) and lands at output offset 540672 - 48.
    const auto plan = plan_at45_chunks(0, 0, kAt45Pages * kAt45PageSize, kAt45ReadChunk);
    ASSERT_EQ(plan.size(), 11264u);
    EXPECT_EQ(plan.back(), (At45Chunk{2047, 216, 48, 540624}));
    EXPECT_EQ(plan_at45_chunks(2047, 263, 1, kAt45ReadChunk), (std::vector<At45Chunk>{{2047, 263, 1, 0}}));
}

struct RangeCase {
    uint16_t page;
    uint16_t offset;
    // The length is 32-bit because a whole-card length of 540672 does not fit in int16_t.
    int32_t length;
    int16_t expected;
};

// Page must be below 2048, offset below 264, and length at least 1 and no more than the bytes from
// page/offset to the card's end; from offset 263 of page 0 that is 540672 - 263 = 540409.
TEST(At45Range, PageOffsetAndLengthBounds) {
    const RangeCase cases[] = {
        {2047, 263, 1, 0},         {2047, 263, 2, PEXAN_E_RANGE}, {2048, 0, 1, PEXAN_E_RANGE},
        {0, 264, 1, PEXAN_E_RANGE}, {0, 0, 0, PEXAN_E_RANGE},      {0, 0, -1, PEXAN_E_RANGE},
        {0, 0, 540672, 0},          {0, 0, 540673, PEXAN_E_RANGE}, {0, 263, 540409, 0},
        {0, 263, 540410, PEXAN_E_RANGE},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(at45_check_range(c.page, c.offset, c.length), c.expected)
            << c.page << "/" << c.offset << " length " << c.length;
}

}  // namespace
}  // namespace pexan
