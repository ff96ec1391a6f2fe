// The cells of the fault matrix and where each records its outcome, shared
// by the matrix and its summary.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "shared_support.h"

namespace pexan::reliability {

struct Cell {
    Link link;
    std::size_t row;    // in export_rows()
    std::size_t fault;  // in fault_cases()
};

std::vector<Cell> all_cells(Link link);
std::string cell_name(const Cell& cell);
inline void PrintTo(const Cell& cell, std::ostream* os) { *os << cell_name(cell); }

// One file per cell in the results folder: "pass" or "fail", the time the
// faulted call took and its bound, in ms.
void record(const Cell& cell, bool passed, long took_ms, long bound_ms);

// The results folder (set at build time; PEXAN_MATRIX_RESULTS overrides it).
std::string results_folder();

}  // namespace pexan::reliability
