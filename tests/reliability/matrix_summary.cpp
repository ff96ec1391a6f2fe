// Counts the fault matrix's cells by side once they have run: passed,
// failed, not run, and the longest faulted call against its bound. Prints
// the figures, writes them beside the results, fails when a cell failed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export_table.h"
#include "shared_support.h"
#include "matrix_cells.h"

using namespace pexan::reliability;

int main() {
    const std::filesystem::path dir = results_folder();
    std::ostringstream report;
    bool any_failed = false;
    // Each link is counted on its own, over the full set of rows times faults.
    for (Link link : {Link::Serial, Link::Usb}) {
        const auto cells = all_cells(link);
        std::size_t passed = 0, failed = 0, missing = 0;
        long longest = 0, longest_bound = 0;
        std::vector<std::string> failures;
        for (const Cell& cell : cells) {
            // The file is the one record() wrote under this cell's name; a file that is missing or
            // does not hold a word and two numbers counts as not run.
            std::ifstream in(dir / cell_name(cell));
            std::string verdict;
            long took = 0, bound = 0;
            if (!(in >> verdict >> took >> bound)) {
                ++missing;
                continue;
            }
            // Any verdict other than "pass" counts as failed.
            if (verdict == "pass") {
                ++passed;
            } else {
                ++failed;
                failures.push_back(cell_name(cell));
            }
            // The bound reported is the slowest cell's own bound, not the largest bound; on a tie
            // the first cell met is kept.
            if (took > longest) {
                longest = took;
                longest_bound = bound;
            }
        }
        // Cells that were not run do not make the summary fail; only failed ones do.
        any_failed = any_failed || failed > 0;
        report << "fault matrix, " << link_name(link) << ": " << passed << " of " << cells.size() << " cells passed, "
               << failed << " failed, " << missing << " not run (" << export_rows().size() << " exports x "
               << fault_cases().size() << " faults); longest faulted call " << longest << " ms (its bound "
               << longest_bound << " ms)\n";
        for (const auto& name : failures) report << "  failed: " << name << '\n';
    }
    std::fputs(report.str().c_str(), stdout);
    // The summary goes one folder above the results folder, outside the folder of per-cell files.
    std::ofstream(dir.parent_path() / "matrix-summary.txt") << report.str();
    return any_failed ? 1 : 0;
}
