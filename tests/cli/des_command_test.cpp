// des encrypt and decrypt: the classic known answer, files, and refusals.
#include <fstream>
#include <iterator>

#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kKey = "133457799BBCDFF1";

TEST_F(CliTest, DesKnownAnswerBothWays) {
    // Key and input both go in as hex, and the result is printed as upper-case hex with a newline.
    // expect_no_secret looks for the key in upper and lower case in both streams.
    const CliRun enc = run_pexan({"des", "encrypt", "--hex", "01 23 45 67 89 AB CD EF"}, {{"PEXAN_DES_KEY", kKey}});
    ASSERT_EQ(enc.exit_code, 0) << enc.err;
    EXPECT_EQ(enc.out, "85278D7EC514744A\n");
    expect_no_secret(enc, {kKey});
    const CliRun dec = run_pexan({"des", "decrypt", "--hex", "85278D7EC514744A"}, {{"PEXAN_DES_KEY", kKey}});
    EXPECT_EQ(dec.out, "0123456789ABCDEF\n");
}

TEST_F(CliTest, DesFilesRoundTripWithZeroPadding) {
    const std::string key = path("key"), plain = path("plain"), sealed = path("sealed"), back = path("back");
    // The key file ends in a newline, which the key reader must accept.
    std::ofstream(key) << kKey << "\n";
    // More than one library call takes, and a partial last block.
    std::string data(70001, '\0');
    // Byte i holds i * 7 cut to eight bits, so a block out of place shows up in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    std::ofstream(plain, std::ios::binary) << data;
    ASSERT_EQ(run_pexan({"des", "encrypt", "--key-file", key, "--in", plain, "-o", sealed}).exit_code, 0);
    const CliRun dec = run_pexan({"des", "decrypt", "--key-file", key, "--in", sealed, "-o", back});
    ASSERT_EQ(dec.exit_code, 0) << dec.err;
    std::ifstream in(back, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 70001 bytes round up to whole 8-byte blocks: 8751 * 8 = 70008. Decrypting therefore gives
    // back the input plus seven zero bytes.
    ASSERT_EQ(got.size(), 70008u);
    EXPECT_EQ(got.substr(0, data.size()), data);
    EXPECT_EQ(got.substr(data.size()), std::string(got.size() - data.size(), '\0'));
}

TEST_F(CliTest, DesRefusals) {
    // Seven hex digits instead of 16: refused with exit 2, and the short key is never echoed.
    const CliRun short_key = run_pexan({"des", "encrypt", "--hex", "00"}, {{"PEXAN_DES_KEY", "1334577"}});
    EXPECT_EQ(short_key.exit_code, 2);
    EXPECT_THAT(short_key.err, HasSubstr("the DES key from PEXAN_DES_KEY is not 16 hex digits"));
    expect_no_secret(short_key, {"1334577"});

    // Five bytes cannot be decrypted; this gives exit 1, not the 2 of the argument refusals.
    const CliRun partial = run_pexan({"des", "decrypt", "--hex", "0011223344"}, {{"PEXAN_DES_KEY", kKey}});
    EXPECT_EQ(partial.exit_code, 1);
    EXPECT_THAT(partial.err, HasSubstr("not whole 8-byte blocks"));

    // Neither --hex nor --in is given, so the command is refused with exit 2.
    EXPECT_EQ(run_pexan({"des", "encrypt"}, {{"PEXAN_DES_KEY", kKey}}).exit_code, 2);
}

}  // namespace
}  // namespace pexan::test
