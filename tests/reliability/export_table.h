// Every export that talks to the reader, described for the fault matrix:
// the card it needs, which of its exchanges gets the fault, how that
// exchange's answer data is taken, how the export reports a failure, and
// what it may write into the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared_support.h"
#include "guarded_buffer.h"

namespace pexan::reliability {

// How the library takes the answer data of the faulted exchange.
enum class Need { Any, Exact, AtLeastOne };
struct Reply {
    std::size_t room;     // room given to the answer data
    std::size_t nominal;  // data bytes the simulated card answers
    Need need;
    int16_t refused = -3;  // what the layer makes of an answer that misses its need
};

// How the export reports a failing exchange.
enum class Fold {
    PassThrough,  // the code itself
    Fixed,        // its own code for any failure
    Status,       // get_status: "no card" is success with the flag 0
    CheckBaud,    // the next rate is tried
    CardType,     // the test counts as failed, detection goes on
};

// What the export may leave in its output area.
enum class Output {
    None,
    Flag,      // get_status's card-present flag
    Exact,     // filled on success, untouched otherwise
    Chunked,   // filled chunk by chunk; chunks before the failing one may be filled
    UpToSize,  // the answer's bytes, whatever their number, within the size given
};

struct Io {
    GuardedBuffer in;
    GuardedBuffer out;
    int16_t port = 0;  // the port selector of the side under test
};

struct ExportRow {
    std::string name;
    std::string card;           // the simulator's card description
    bool present_psc = false;   // writes need the PSC accepted first
    bool needs_card = true;     // answered "no card" once the card is gone
    bool owns_port = false;     // opens and closes the reader itself
    uint32_t fault_at = 0;      // the exchange that gets the fault
    Reply reply{252, 0, Need::Any};
    Fold fold = Fold::PassThrough;
    int16_t code = 0;           // Fold::Fixed
    int32_t success = 0;
    Output output = Output::None;
    std::size_t out_size = 0;
    std::size_t chunk = 0;         // Output::Chunked: bytes per chunk
    uint32_t first_chunk_at = 0;   // Output::Chunked: the exchange of the first chunk
    std::vector<uint8_t> input;    // copied into Io::in before each call
    bool input_is_text = false;    // hex text: may come back upper-cased
    std::function<int32_t(Io&)> call;
};

const std::vector<ExportRow>& export_rows();

// What the layer above the link makes of the faulted exchange.
int16_t layer_result(const ExportRow& row, Effect effect);

// The export's result for a layer result on the faulted exchange.
int32_t expected_result(const ExportRow& row, int16_t layer, Link link);

// Time a failing call may spend beyond its own time-out (check_baud's tries).
uint32_t after_failure_ms(const ExportRow& row, Link link);

}  // namespace pexan::reliability
