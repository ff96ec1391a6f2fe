// The card-number file reader on any file content, against a plain model
// of the line rules: leading bytes 0-32 skipped (Ctrl-Z there ends the
// file), the rest of the line up to LF or CR LF kept, a lone CR dropped.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "card_numbers.h"
#include "fuzz_check.h"

namespace {

constexpr char kCtrlZ = 26;

std::vector<std::string> model(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    const std::size_t n = file.size();
    for (;;) {
        while (i < n && file[i] != kCtrlZ && static_cast<unsigned char>(file[i]) <= 32) ++i;
        if (i == n || file[i] == kCtrlZ) return lines;
        std::string line;
        for (; i < n && file[i] != '\n'; ++i) {
            if (file[i] == '\r' && i + 1 < n && file[i + 1] == '\n') continue;  // the LF ends it next
            if (file[i] != '\r') line += file[i];
        }
        if (i < n) ++i;
        lines.push_back(line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::istringstream in(file);
    std::vector<std::string> lines;
    cardtool::read_card_numbers(in, [&](const std::string& line) { lines.push_back(line); });
    FUZZ_CHECK(lines == model(file));
    for (const std::string& line : lines) {
        FUZZ_CHECK(!line.empty() && static_cast<unsigned char>(line[0]) > 32);
        FUZZ_CHECK(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
    }
    return 0;
}
