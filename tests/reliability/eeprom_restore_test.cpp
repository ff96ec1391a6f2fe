// The EEPROM capacity tests under faults. Each test of each family runs on
// each family's card with a fault on each of its exchanges in turn: an
// answer lost on the way back (the card did the work), the line unplugged
// (nothing after it reaches the card) and the card pulled. Whenever a test
// reports 0 its restore writes went through and every byte of the card is as
// it was; when a restore write fails, it reports -10. The code follows from
// where the fault struck: in the probe that must pass, -10; in the probe
// that must fail, that probe fails (0), unless its own restore or a
// write-back of a kept cell is lost; in the reads and write-backs of the
// cells check_24c32 and check_24c64 keep, -10.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "pexan.h"
#include "shared_support.h"

namespace pexan::reliability {
namespace {

struct Family {
    const char* name;
    uint8_t code;
    std::size_t size;
    int16_t (*check)(int16_t);
    int16_t (*write)(int16_t, uint16_t, int16_t, const uint8_t*);
};

const Family kFamilies[] = {
    {"24c01a", 0x01, 128, check_24c01a, write_24c01a},  {"24c02", 0x02, 256, check_24c02, write_24c02},
    {"24c04", 0x03, 512, check_24c04, write_24c04},     {"24c08", 0x04, 1024, check_24c08, write_24c08},
    {"24c16", 0x05, 2048, check_24c16, write_24c16},    {"24c32", 0x06, 4096, check_24c32, write_24c32},
    {"24c64", 0x07, 8192, check_24c64, write_24c64},
};

// The addresses the probes read and write, and the guard cell.
const uint16_t kMarked[] = {0, 1, 15, 16, 31, 127, 255, 511, 1023, 2047, 3840, 4095, 7936, 8191};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where each exchange of a fault-free run belongs.
struct Phases {
    std::size_t count = 0;
    std::size_t first_begin = 0;       // after the reads of kept cells
    std::size_t second_begin = kNone;  // the probe that must fail
    std::size_t second_end = kNone;
    std::size_t second_first_write = kNone;
    std::size_t second_last_write = kNone;  // its restore
    bool write_back_after = false;          // kept cells are written back last
};

std::string code_hex(int code) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(code >> 4) & 0xF], digits[code & 0xF]};
}

std::string type_of(const std::string& request) { return request.substr(3, 2); }
bool is_write(const std::string& request) { return request.rfind("75:", 0) == 0; }

// By type code: the reads of kept cells (another code) come first, then the
// probe of the family's own size (`own`), the probe of the next size
// (`next`, empty for the largest family), and the write-backs last.
Phases classify(const std::vector<std::string>& requests, const std::string& own, const std::string& next) {
    Phases p;
    p.count = requests.size();
    while (p.first_begin < requests.size() && type_of(requests[p.first_begin]) != own) ++p.first_begin;
    for (std::size_t i = p.first_begin; i < requests.size() && !next.empty(); ++i) {
        if (type_of(requests[i]) == next) {
            p.second_begin = i;
            break;
        }
    }
    if (p.second_begin == kNone) return p;
    p.second_end = p.second_begin;
    while (p.second_end < requests.size() && type_of(requests[p.second_end]) == next) {
        if (is_write(requests[p.second_end])) {
            if (p.second_first_write == kNone) p.second_first_write = p.second_end;
            p.second_last_write = p.second_end;
        }
        ++p.second_end;
    }
    p.write_back_after = p.second_end < requests.size();
    return p;
}

enum class Kind { AnswerLost, Unplugged, Pulled };
const char* kind_name(Kind k) { return k == Kind::AnswerLost ? "answer lost" : k == Kind::Unplugged ? "unplugged" : "card pulled"; }

int16_t expected_code(const Phases& p, std::size_t at, Kind kind) {
    if (at < p.first_begin) return PEXAN_E_CARD_TEST;  // nothing is written after a lost read of a kept cell
    if (p.second_begin == kNone || at < p.second_begin || at >= p.second_end) return PEXAN_E_CARD_TEST;
    const bool rest_lost = kind != Kind::AnswerLost;
    const bool wrote = p.second_first_write != kNone && at >= p.second_first_write;
    if (wrote && (rest_lost || at == p.second_last_write)) return PEXAN_E_CARD_TEST;  // its restore failed
    if (p.write_back_after && rest_lost) return PEXAN_E_CARD_TEST;
    return 0;
}

class EepromRestore : public ::testing::TestWithParam<std::tuple<Link, std::size_t>> {
protected:
    Link link() const { return std::get<0>(GetParam()); }
    const Family& card() const { return kFamilies[std::get<1>(GetParam())]; }
    std::string description() const { return std::string(card().name) + ":fill=3C"; }

    // Distinct values at the cells the probes look at.
    void mark() {
        for (uint16_t a : kMarked) {
            if (a >= card().size) continue;
            const auto value = static_cast<uint8_t>(a * 37 + 11);
            ASSERT_EQ(card().write(0, a, 1, &value), 0);
        }
    }

    // Writes back every cell that differs from the pristine image.
    void heal() {
        const auto now = reader->card_image();
        ASSERT_EQ(now.size(), pristine.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i] != pristine[i]) {
                ASSERT_EQ(card().write(0, static_cast<uint16_t>(i), 1, &pristine[i]), 0);
            }
        }
    }

    // Cells that differ from the pristine image.
    std::vector<std::size_t> damage() {
        const auto now = reader->card_image();
        std::vector<std::size_t> out;
        if (now.size() != pristine.size()) return {kNone};
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != pristine[i]) out.push_back(i);
        return out;
    }

    std::unique_ptr<SimReader> reader;
    std::vector<unsigned char> pristine;
};

TEST_P(EepromRestore, EveryTestWithAFaultOnEachExchange) {
    reader = std::make_unique<SimReader>(link(), std::vector<std::string>{"--card", description()});
    ASSERT_NO_FATAL_FAILURE(mark());
    pristine = reader->card_image();
    ASSERT_EQ(pristine.size(), card().size);

    std::size_t runs = 0;
    for (const Family& check : kFamilies) {
        SCOPED_TRACE(std::string("check_") + check.name + " on " + card().name);
        const std::string own = code_hex(check.code);
        const std::string next = check.code < 0x07 ? code_hex(check.code + 1) : std::string();

        reader->requests();
        EXPECT_EQ(check.check(0), &check == &card() ? 0 : PEXAN_E_CARD_TEST) << "without a fault";
        const Phases phases = classify(reader->requests(), own, next);
        EXPECT_EQ(damage(), std::vector<std::size_t>{}) << "without a fault";
        ASSERT_NO_FATAL_FAILURE(heal());

        for (std::size_t at = 0; at < phases.count; ++at) {
            for (Kind kind : {Kind::AnswerLost, Kind::Unplugged, Kind::Pulled}) {
                SCOPED_TRACE(std::string(kind_name(kind)) + " at exchange " + std::to_string(at));
                const FaultCase& fault = fault_named(kind == Kind::AnswerLost ? "bad_check"
                                                     : kind == Kind::Unplugged ? "unplugged"
                                                                               : "card_pulled");
                reader->requests();
                reader->sim().ok(fault_line(fault, link(), static_cast<uint32_t>(at)));
                const int16_t rc = check.check(0);
                reader->sim().ok("clearfaults");
                EXPECT_GT(reader->requests().size(), at) << "the fault never struck";
                EXPECT_EQ(rc, expected_code(phases, at, kind));
                ++runs;

                if (kind == Kind::Pulled) {
                    // The card left with whatever it held; a fresh one goes in.
                    reader->sim().ok("insert " + description());
                    ASSERT_NO_FATAL_FAILURE(mark());
                    ASSERT_EQ(reader->card_image(), pristine);
                    continue;
                }
                if (kind == Kind::Unplugged) {
                    ASSERT_EQ(reader->reopen(), 0);
                }
                if (kind == Kind::AnswerLost || rc == 0) {
                    EXPECT_EQ(damage(), std::vector<std::size_t>{}) << "cells changed although reported 0";
                }
                ASSERT_NO_FATAL_FAILURE(heal());
            }
        }
    }
    std::printf("%zu faulted capacity tests on %s over %s\n", runs, card().name, link_name(link()));
}

// Found by the sweep above: with the reader gone after the larger probe had
// written its top, the test used to report the smaller family (0) and leave
// the probe's value on the card.
TEST(EepromRestoreRegression, ALargerProbeThatCannotWriteItsTopBackFailsTheTest) {
    SimReader reader(Link::Usb, {"--card", "24c02:fill=3C"});
    const auto before = reader.card_image();
    // check_24c01a: four exchanges of the 128 probe, then the 256 probe reads
    // 255 and 127 and writes its value at 255; the reader goes with that answer.
    reader.sim().ok(fault_line(fault_named("unplugged"), Link::Usb, 6));
    EXPECT_EQ(check_24c01a(0), PEXAN_E_CARD_TEST);
    ASSERT_EQ(reader.reopen(), 0);
    const auto after = reader.card_image();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[255], before[255]) << "the case needs the value left on the card";
}

std::string name(const ::testing::TestParamInfo<std::tuple<Link, std::size_t>>& info) {
    return std::string(link_name(std::get<0>(info.param))) + "_card_" + kFamilies[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Cards, EepromRestore,
                         ::testing::Combine(::testing::Values(Link::Serial, Link::Usb), ::testing::Range<std::size_t>(0, 7)),
                         name);

}  // namespace
}  // namespace pexan::reliability
