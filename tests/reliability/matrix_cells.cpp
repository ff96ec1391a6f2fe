/*
 * Enumerates the fault matrix as every export row paired with every fault case on one link, names
 * each cell, and writes each cell's outcome to a file of that name in the results folder, where
 * the summary reads it back.
 */
#include "matrix_cells.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "export_table.h"
#include "shared_support.h"

namespace pexan::reliability {

std::vector<Cell> all_cells(Link link) {
    std::vector<Cell> cells;
    for (std::size_t r = 0; r < export_rows().size(); ++r)
        for (std::size_t f = 0; f < fault_cases().size(); ++f) cells.push_back({link, r, f});
    return cells;
}

std::string cell_name(const Cell& cell) {
    // The same name serves as the test's name and as its result file's name.
    return std::string(link_name(cell.link)) + "__" + export_rows()[cell.row].name + "__" + fault_cases()[cell.fault].name;
}

std::string results_folder() {
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("PEXAN_MATRIX_RESULTS"); dir && *dir) return dir;
    return PEXAN_MATRIX_RESULTS_DIR;
}

void record(const Cell& cell, bool passed, long took_ms, long bound_ms) {
    const std::filesystem::path dir = results_folder();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::ofstream out(dir / cell_name(cell));
    out << (passed ? "pass" : "fail") << ' ' << took_ms << ' ' << bound_ms << '\n';
}

}  // namespace pexan::reliability
