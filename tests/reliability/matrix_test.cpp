// The fault matrix: every export that talks to the reader, against every
// fault the simulated reader can put on an answer, over the serial side and
// over USB. Each cell checks the code the export returns, the time it took
// against its time-outs, that the caller's buffers changed no more than the
// export allows, and that the same call works again afterwards. Each cell
// records its outcome; reliability_matrix_summary counts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "export_table.h"
#include "matrix_cells.h"
#include "pexan.h"
#include "shared_support.h"

namespace pexan::reliability {
namespace {

using Clock = std::chrono::steady_clock;

// Scheduling and process start-up on a busy machine, on top of what a call
// may legitimately take.
constexpr long kSlackMs = 1000;

// After a USB read gave up, each exchange for the next time-out's length
// first reads for 50 ms to drop a late answer; a little more under load.
constexpr long kUsbStaleDropMs = 60;

long ms_since(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

Io make_io(const ExportRow& row, Link link) {
    Io io{GuardedBuffer(row.input.size()), GuardedBuffer(row.out_size),
          static_cast<int16_t>(link == Link::Usb ? PEXAN_PORT_USB : 0)};
    io.in.fill_with(row.input);
    return io;
}

std::string hex(std::span<const uint8_t> bytes) {
    std::ostringstream out;
    out << std::hex;
    for (uint8_t b : bytes) out << (b < 16 ? "0" : "") << static_cast<int>(b);
    return out.str();
}

class FaultMatrix : public ::testing::TestWithParam<Cell> {
protected:
    const ExportRow& row() const { return export_rows()[GetParam().row]; }
    const FaultCase& fault() const { return fault_cases()[GetParam().fault]; }
    Link link() const { return GetParam().link; }

    // The card in the slot, the PSC accepted when the export writes, the
    // reader closed when the export opens it itself.
    void prepare(SimReader& reader) {
        if (reader.card_family() == "none") reader.sim().ok("insert " + row().card);
        if (row().present_psc) {
            const uint8_t psc[3] = {0xFF, 0xFF, 0xFF};
            const int16_t rc = row().card == "sle4428" ? comp_key28(0, 2, psc) : comp_key(0, 3, psc);
            ASSERT_EQ(rc, 0) << "presenting the PSC before the call";
        }
        if (row().owns_port) close_reader();
    }

    int32_t call(SimReader& reader, Io& io, long* took) {
        const auto start = Clock::now();
        const int32_t rc = row().call(io);
        *took = ms_since(start);
        if (row().owns_port) {
            EXPECT_EQ(reader.open(), 0) << "the port was left open";
        }
        return rc;
    }

    void TearDown() override { record(GetParam(), !HasFailure(), took_, bound_); }

    long took_ = -1;
    long bound_ = -1;
};

TEST_P(FaultMatrix, Cell) {
    const Cell& cell = GetParam();
    const ExportRow& r = row();
    const SideEffect& side = fault().on(link());
    SimReader reader(link(), {"--card", r.card});
    std::unique_ptr<test::ScopedEnv> com1;
    if (link() == Link::Serial) com1 = std::make_unique<test::ScopedEnv>("PEXAN_COM1", reader.serial_path());

    // Without a fault first: the time the call takes and what it returns.
    ASSERT_NO_FATAL_FAILURE(prepare(reader));
    Io reference = make_io(r, link());
    long baseline = 0;
    ASSERT_EQ(call(reader, reference, &baseline), r.success) << "without a fault";

    ASSERT_NO_FATAL_FAILURE(prepare(reader));
    reader.requests();
    reader.sim().ok(fault_line(fault(), link(), r.fault_at));
    Io io = make_io(r, link());
    const auto fault_start = Clock::now();
    const int32_t rc = call(reader, io, &took_);
    reader.sim().ok("clearfaults");
    const size_t exchanges = reader.requests().size();
    EXPECT_GT(exchanges, r.fault_at) << "the call ended before the faulted exchange";

    // The code.
    const int16_t layer = layer_result(r, side.effect);
    std::set<int32_t> allowed{expected_result(r, layer, link())};
    if (side.may_see_nothing) allowed.insert(expected_result(r, layer_result(r, Effect::Malformed), link()));
    EXPECT_TRUE(allowed.count(rc)) << "returned " << rc << ", expected " << *allowed.begin();

    // The time: never past the time-outs this fault costs.
    bound_ = 2 * baseline + kSlackMs + static_cast<long>(side.wait_ms + side.late_ms) +
             (rc != r.success ? static_cast<long>(after_failure_ms(r, link())) : 0);
    if (link() == Link::Usb && side.wait_ms > 0 && exchanges > r.fault_at)
        bound_ += kUsbStaleDropMs * static_cast<long>(exchanges - r.fault_at);
    EXPECT_GE(took_, static_cast<long>(side.min_ms)) << "the call did not wait for the answer";
    EXPECT_LE(took_, bound_) << "the call hung past its time-outs";

    // The caller's buffers.
    EXPECT_TRUE(io.in.guards_intact() && io.out.guards_intact()) << "a write outside the caller's buffer";
    if (!r.input.empty()) {
        std::vector<uint8_t> upper = r.input;
        for (auto& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        const bool same = std::ranges::equal(io.in.view(), r.input);
        const bool upper_cased = r.input_is_text && std::ranges::equal(io.in.view(), upper);
        EXPECT_TRUE(same || upper_cased) << "the input changed: " << hex(io.in.view());
    }
    const GuardedBuffer untouched(r.out_size);
    const auto out = io.out.view();
    const auto ref = reference.out.view();
    const bool ok = rc == r.success;
    switch (r.output) {
    case Output::None:
        break;
    case Output::Flag:
        EXPECT_EQ(*io.out.as_int16(), ok && layer == 0 ? 1 : 0) << "card-present flag";
        break;
    case Output::UpToSize:
        if (!ok || side.effect == Effect::Clean) {
            EXPECT_EQ(hex(out), hex(ok ? ref : untouched.view()));
        }
        break;
    case Output::Exact:
    case Output::Chunked:
        if (ok) {
            EXPECT_EQ(hex(out), hex(ref));
        } else {
            // Chunks before the faulted one may hold what they read; a short
            // answer, taken by the link and refused above it, may have put
            // its bytes where they belong. Nothing else.
            std::size_t may = r.output == Output::Chunked ? (r.fault_at - r.first_chunk_at) * r.chunk : 0;
            if (side.effect == Effect::Shorter) may += r.reply.nominal - 1;
            for (std::size_t i = 0; i < out.size(); ++i) {
                const bool allowed_byte = out[i] == untouched.view()[i] || (i < may && out[i] == ref[i]);
                EXPECT_TRUE(allowed_byte) << "byte " << i << " of " << out.size() << " is " << int(out[i]);
                if (!allowed_byte) break;
            }
        }
        break;
    }

    // The link is usable again: after the late answer has passed (the next
    // request purges it), or after plugging the reader back in.
    if (side.recovery == Recovery::WaitForLateAnswer)
        std::this_thread::sleep_until(fault_start + std::chrono::milliseconds(side.late_ms + 200));
    if (side.recovery == Recovery::Reopen) {
        ASSERT_EQ(reader.reopen(), 0);
    }
    ASSERT_NO_FATAL_FAILURE(prepare(reader));
    Io again = make_io(r, link());
    long took_again = 0;
    EXPECT_EQ(call(reader, again, &took_again), r.success) << "the next call after the fault";
    if (r.output != Output::None) {
        EXPECT_EQ(hex(again.out.view()), hex(reference.out.view())) << "the next call's output";
    }
    (void)cell;
}

std::string cell_test_name(const ::testing::TestParamInfo<Cell>& info) { return cell_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Serial, FaultMatrix, ::testing::ValuesIn(all_cells(Link::Serial)), cell_test_name);
INSTANTIATE_TEST_SUITE_P(Usb, FaultMatrix, ::testing::ValuesIn(all_cells(Link::Usb)), cell_test_name);

}  // namespace
}  // namespace pexan::reliability
