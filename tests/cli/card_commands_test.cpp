// detect, read and write for every family, over USB and the serial port.
#include <fstream>
#include <iterator>

#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;

// Returns the text of a string-valued JSON member: key "data" in {"card":"sle4442","data":"10"}
// gives "10". The pattern needs a quote after the colon, so a numeric member such as "address":64
// gives an empty string, as a missing key does. Without a closing quote the substring runs to the
// end of the text.
std::string json_field(const std::string& json, const std::string& key) {
    const std::string quoted = "\"" + key + "\":\"";
    const auto at = json.find(quoted);
    if (at == std::string::npos) return {};
    const auto start = at + quoted.size();
    return json.substr(start, json.find('"', start) - start);
}

struct Family {
    const char* sim;    // simulator card
    const char* card;   // --card
    const char* title;  // as detect prints it
    // Capacity in bytes; the test takes its write address from it.
    int size;
};

// One entry per family the parameterised test runs over. For each entry the simulator name and the
// --card name are the same, and the title is the upper-case form.
const Family kFamilies[] = {
    {"sle4442", "sle4442", "SLE4442", 256},    {"sle4428", "sle4428", "SLE4428", 1024},
    {"24c01a", "24c01a", "24C01A", 128},       {"24c02", "24c02", "24C02", 256},
    {"24c04", "24c04", "24C04", 512},          {"24c08", "24c08", "24C08", 1024},
    {"24c16", "24c16", "24C16", 2048},         {"24c32", "24c32", "24C32", 4096},
    {"24c64", "24c64", "24C64", 8192},         {"at45d041", "at45d041", "AT45D041", 540672},
};

// Lets gtest print a failing parameter by its --card name rather than as raw struct bytes.
void PrintTo(const Family& f, std::ostream* os) { *os << f.card; }

class EveryFamily : public CliTest, public ::testing::WithParamInterface<Family> {};

// Each family: detected by name, a write at the card's last bytes reads
// back (PSC presented first on the SLE cards), and the bytes are on the
// simulated card.
TEST_P(EveryFamily, DetectWriteReadBack) {
    const Family& f = GetParam();
    start_sim({"--card", f.sim});
    const CliRun detect = on(Link::Usb, {"detect"});
    ASSERT_EQ(detect.exit_code, 0) << detect.err;
    EXPECT_EQ(detect.out, std::string(f.title) + "\n");

    // The SLE4428 keeps its counter and PSC in its last three bytes.
    const int address = std::string(f.card) == "sle4428" ? f.size - 8 : f.size - 5;
    const std::string where = std::to_string(address);
    // Two bytes of F for the SLE4428 and three otherwise. The variable is passed for every family,
    // the EEPROMs included.
    const EnvList psc = {{"PEXAN_PSC", std::string(f.card) == "sle4428" ? "FFFF" : "FFFFFF"}};
    const CliRun write =
        on(Link::Usb, {"write", "--card", f.card, "--address", where, "--hex", "10 02 03 5a c3", "--verify"}, psc);
    ASSERT_EQ(write.exit_code, 0) << write.err;
    EXPECT_THAT(write.out, HasSubstr("wrote 5 bytes"));
    EXPECT_THAT(write.out, HasSubstr("read back and compared"));

    // Read over the serial side, so bytes written over USB are checked through the other link. The
    // JSON data comes back as upper-case hex, although the write was given in lower case.
    const CliRun read = on(Link::Serial, {"read", "--card", f.card, "--address", where, "--length", "5", "--json"});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    EXPECT_EQ(json_field(read.out, "data"), "1002035AC3");
    EXPECT_EQ(json_field(read.out, "card"), f.card);
}

INSTANTIATE_TEST_SUITE_P(Families, EveryFamily, ::testing::ValuesIn(kFamilies),
                         [](const auto& test) { return std::string(test.param.card); });

TEST_F(CliTest, ReadDumpsWithAddressesOrWritesTheRawBytes) {
    start_sim({"--card", "sle4442"});
    // No --card, so the family comes from detection. 0x10 plus 20 bytes ends at 0x23, which gives
    // one full line at 0010 and a four-byte line at 0020.
    const CliRun dump = on(Link::Serial, {"read", "--address", "0x10", "--length", "20"});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    // Detected as an SLE4442 and dumped from 0x10, 16 bytes a line.
    EXPECT_THAT(dump.out, HasSubstr("0010  FF FF FF FF FF D2 76 00  00 04 00 FF FF FF FF FF  |......v.........|\n"
                                    "0020  FF FF FF FF                                       |....|\n"));

    const std::string file = path("card.bin");
    // Without an address or a length the read covers the whole 256-byte card and goes to the file
    // instead of a dump.
    ASSERT_EQ(on(Link::Usb, {"read", "--card", "sle4442", "-o", file}).exit_code, 0);
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The simulator's snapshot is hex text, decoded here to compare byte for byte with the file.
    const auto snapshot = from_hex(sim().ok("snapshot"));
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), snapshot.begin()));
}

TEST_F(CliTest, At45AddressesByPageAndOffset) {
    start_sim({"--card", "at45d041"});
    const std::string data = path("data.bin");
    std::ofstream(data, std::ios::binary) << std::string("page seven!");
    ASSERT_EQ(on(Link::Usb, {"write", "--card", "at45d041", "--page", "7", "--offset", "260", "--from", data}).exit_code, 0);
    // 260 + 11 runs over into page 8: linear address 7 * 264 + 260.
    const CliRun read = on(Link::Usb, {"read", "--card", "at45d041", "--address", std::to_string(7 * 264 + 260), "-n", "11", "--json"});
    EXPECT_EQ(json_field(read.out, "data"), "7061676520736576656E21");
}

TEST_F(CliTest, CardFailuresNameTheCause) {
    start_sim({"--card", "sle4442"});
    // An SLE4442 takes no write before its PSC was accepted.
    const CliRun locked = on(Link::Usb, {"write", "--card", "sle4442", "--address", "64", "--hex", "01"});
    // Exit code 1 marks the card-side failure. The next case, where 250 + 7 = 257 runs past the
    // 24C02's 256 bytes, is expected to give 2 instead.
    EXPECT_EQ(locked.exit_code, 1);
    EXPECT_THAT(locked.err, HasSubstr("writing the SLE4442 at 0x0040 failed: writing the card failed [-9]"));
    EXPECT_THAT(locked.err, HasSubstr("only after its PSC was accepted"));

    const CliRun too_long = on(Link::Usb, {"write", "--card", "24c02", "--address", "250", "--hex", "01 02 03 04 05 06 07"});
    EXPECT_EQ(too_long.exit_code, 2);
    EXPECT_THAT(too_long.err, HasSubstr("7 bytes do not fit"));

    // The simulator takes the card out, so both the read and detect find an empty reader and exit
    // 1.
    sim().ok("remove");
    const CliRun empty = on(Link::Usb, {"read", "--card", "24c02"});
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_THAT(empty.err, HasSubstr("reading the card failed [-8]; there is no card in the reader"));
    const CliRun nothing = on(Link::Usb, {"detect"});
    EXPECT_EQ(nothing.exit_code, 1);
    EXPECT_THAT(nothing.err, HasSubstr("there is no card in the reader"));

    sim().ok("insert sle4442");
    // The fault is armed after the new card is in, so it acts on the read below. Standard output
    // must stay empty: no partial dump is printed when the read fails.
    sim().ok("fault pull skip=2");
    const CliRun pulled = on(Link::Usb, {"read", "--card", "sle4442"});
    EXPECT_EQ(pulled.exit_code, 1);
    EXPECT_THAT(pulled.err, HasSubstr("reading the SLE4442 at 0x0000 failed: reading the card failed [-8]; "
                                      "there is no card in the reader"));
    EXPECT_THAT(pulled.out, ::testing::IsEmpty());
}

}  // namespace
}  // namespace pexan::test
