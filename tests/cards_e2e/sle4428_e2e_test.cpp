// SLE4428 exports against the simulated chip.
#include <cstring>

#include "byte_pattern.h"
#include "pexan.h"
#include "reader_test.h"

namespace pexan::test {
namespace {

// The PSC a fresh simulated card accepts; kOther is a different value.
const uint8_t kTransport[2] = {0xFF, 0xFF};
const uint8_t kOther[2] = {0x42, 0x24};

class Sle4428 : public ReaderTest {};

TEST_P(Sle4428, MemoryRoundTripAfterVerification) {
    start("sle4428");
    const auto data = pattern(1021, 3);  // everything below the counter and the PSC
    // Before verification the write is refused with -9.
    EXPECT_EQ(write_28(0, 0, 1021, data.data()), -9);
    ASSERT_EQ(comp_key28(0, 2, kTransport), 0);
    ASSERT_EQ(write_28(0, 0, 1021, data.data()), 0);
    std::vector<uint8_t> back(1024);
    ASSERT_EQ(read_28(0, 0, 1024, back.data()), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    EXPECT_EQ(back[1022], 0xFF);  // the PSC reads back once presented
}

TEST_P(Sle4428, CounterAndPscFollowTheChip) {
    start("sle4428");
    int16_t counter = -1;
    ASSERT_EQ(read_counter28(0, &counter), 0);
    // A fresh card's counter reads 8; the failed compare below costs one, leaving 7.
    EXPECT_EQ(counter, 8);
    EXPECT_EQ(comp_key28(0, 2, kOther), -15);
    ASSERT_EQ(read_counter28(0, &counter), 0);
    EXPECT_EQ(counter, 7);
    uint8_t psc[2] = {1, 1};
    ASSERT_EQ(read_key28(0, 2, psc), 0);
    EXPECT_EQ(psc[0], 0);  // hidden before verification
    // A length of 3 is refused with -6.
    EXPECT_EQ(read_key28(0, 3, psc), -6);
    ASSERT_EQ(comp_key28(0, 2, kTransport), 0);
    ASSERT_EQ(modify_key28(0, 2, kOther), 0);
    // The power-off comes between the change and the compare, so kOther must have been stored on
    // the card.
    ASSERT_EQ(power_off(0), 0);
    ASSERT_EQ(comp_key28(0, 2, kOther), 0);
    ASSERT_EQ(read_key28(0, 2, psc), 0);
    EXPECT_EQ(std::memcmp(psc, kOther, 2), 0);
    auto reqs = requests();
    // The change is a memory write of 0x42 0x24 at 0x03FE, address 1022.
    EXPECT_NE(std::find(reqs.begin(), reqs.end(), "75:230003FE00024224"), reqs.end());
    // No request with command 79 is sent during the whole sequence.
    EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](auto& r) { return r.rfind("79:", 0) == 0; }), 0);
}

TEST_P(Sle4428, WriteWithProtectionFreezesTheBytes) {
    start("sle4428");
    ASSERT_EQ(comp_key28(0, 2, kTransport), 0);
    const auto data = pattern(30, 5);
    ASSERT_EQ(writep_28(0, 100, 30, data.data()), 0);
    std::vector<uint8_t> prot(60);
    // readp_28 returns two bytes per data byte, the value and then a flag, so 30 bytes fill 60.
    ASSERT_EQ(readp_28(0, 100, 30, prot.data()), 0);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(prot[2 * i], data[i]) << i;
        EXPECT_EQ(prot[2 * i + 1], 0x00) << i;  // protected
    }
    std::vector<uint8_t> edge(4);
    ASSERT_EQ(readp_28(0, 130, 2, edge.data()), 0);
    // Byte 130, just past the 30 written with protection, keeps flag 0x01.
    EXPECT_EQ(edge[1], 0x01);  // the next byte is still free
    const uint8_t other = static_cast<uint8_t>(data[0] ^ 0xFF);
    // A different value for a protected byte is refused with -9 and the byte keeps its data.
    EXPECT_EQ(write_28(0, 100, 1, &other), -9);
    uint8_t back = 0;
    ASSERT_EQ(read_28(0, 100, 1, &back), 0);
    EXPECT_EQ(back, data[0]);
}

TEST_P(Sle4428, StartAddressBound) {
    start("sle4428");
    uint8_t out[8];
    EXPECT_EQ(read_28(0, 1024, 1, out), -8);
    EXPECT_EQ(write_28(0, 1024, 1, out), -9);
    EXPECT_EQ(readp_28(0, 1024, 1, out), -8);
    EXPECT_TRUE(requests().empty());
    // Start 1020 with length 4 ends on byte 1023, the last, and is accepted.
    EXPECT_EQ(read_28(0, 1020, 4, out), 0);
    EXPECT_EQ(check_28(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, Sle4428, all_links(), link_case_name);

}  // namespace
}  // namespace pexan::test
