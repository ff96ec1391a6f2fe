// Reads a whole AT45D041 and a whole 24C64 from a simulated reader that
// paces its serial line at 115200 baud, through the library and through the
// pexan program, and prints the time against the wire time: the serial
// frames each way (requests as the simulator logged them, answers holding
// the bytes read), 10 bits per byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "frame_codec.h"
#include "pexan.h"
#include "sim_reader.h"

// Declared so that posix_spawn can hand this process's environment to the child.
extern char** environ;

namespace {

constexpr int32_t kRate = 115200;
// 2048 pages of 264 bytes each, 540672 bytes in all.
constexpr int32_t kAt45Size = 2048 * 264;
constexpr int32_t kEepromSize = 8192;
constexpr uint8_t kReadMemory = 0x76;
constexpr uint8_t kAt45Status = 0x7D;

using Bytes = std::vector<uint8_t>;

// Size of a serial frame with this head and data, the unit in which wire_of counts the bytes sent
// each way.
std::size_t serial_size(uint8_t head, const Bytes& data) {
    return pexan::frame::encode_serial(pexan::frame::make_body(0x00, head, data)).size();
}

struct Wire {
    std::size_t requests = 0;
    std::size_t bytes = 0;
};

// The frames of every logged request and of its answer. A read's answer
// holds the card's bytes at the request's address; the AT45 status read's
// answer the status byte.
Wire wire_of(const std::string& history, const Bytes& card, bool at45, uint8_t at45_status) {
    Wire wire;
    std::istringstream in(history);
    for (std::string entry; in >> entry;) {
        const auto colon = entry.find(':');
        const uint8_t head = pexan::test::from_hex(entry.substr(0, colon)).at(0);
        const Bytes data = pexan::test::from_hex(entry.substr(colon + 1));
        Bytes answer;
        if (head == kAt45Status) {
            answer = {at45_status};
        } else if (head == kReadMemory && at45) {  // type, page, offset, count
            // The page is data[1..2] and the offset is data[3..4]; for example, page 3 at offset
            // 10 gives 3 * 264 + 10 = 802. The count is the single byte data[5].
            const std::size_t at = (data.at(1) * 256u + data.at(2)) * 264u + data.at(3) * 256u + data.at(4);
            answer.assign(card.begin() + static_cast<long>(at), card.begin() + static_cast<long>(at + data.at(5)));
        } else if (head == kReadMemory) {  // type, 0, address, count
            // Address 0x10 0x00 gives 4096; the count takes two bytes, data[4..5].
            const std::size_t at = data.at(2) * 256u + data.at(3);
            const std::size_t count = data.at(4) * 256u + data.at(5);
            answer.assign(card.begin() + static_cast<long>(at), card.begin() + static_cast<long>(at + count));
        } else {
            std::fprintf(stderr, "unexpected request %s\n", entry.c_str());
            std::exit(1);
        }
        // Each request is counted with its answer, which is framed with head 0x00.
        wire.bytes += serial_size(head, data) + serial_size(0x00, answer);
        ++wire.requests;
    }
    return wire;
}

void report(const char* what, double seconds, const Wire& wire, unsigned long long counted) {
    // Ten bits per byte, so 11520 bytes at 115200 baud take 1.0 s.
    const double wire_seconds = 10.0 * static_cast<double>(wire.bytes) / kRate;
    std::printf("%-40s %8zu %10zu %10.2f %8.2f %7.3f  (simulator counted %llu bytes)\n", what, wire.requests,
                wire.bytes, seconds, wire_seconds, seconds / wire_seconds, counted);
}

unsigned long long counted_bytes(pexan::test::SimProcess& sim) {
    unsigned long long rx = 0, tx = 0;
    std::sscanf(sim.ok("linestats").c_str(), "rx=%llu tx=%llu", &rx, &tx);
    return rx + tx;
}

double timed(const std::function<bool()>& op) {
    const auto start = std::chrono::steady_clock::now();
    // A failed read ends the whole run with status 1.
    if (!op()) {
        std::fprintf(stderr, "the read failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool run_cli(const std::vector<std::string>& args) {
    // argv[0] is the program path; the strings in `all` must outlive argv, which points into them.
    std::vector<std::string> all{PEXAN_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, PEXAN_CLI_PATH, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only for a normal exit with status 0; a child killed by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file yields an empty vector, which then fails the comparison with the library's
    // bytes.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main() {
    std::printf("%-40s %8s %10s %10s %8s %7s\n", "read at 115200 baud", "requests", "wire bytes", "measured s",
                "wire s", "ratio");
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char dir_pattern[] = "/tmp/pexan-bench-cli-XXXXXX";
    const std::string dir = ::mkdtemp(dir_pattern);
    const std::string out = dir + "/card.bin";
    for (const bool at45 : {true, false}) {
        pexan::test::SimReader reader(pexan::test::Link::Serial,
                                      {"--card", at45 ? "at45d041" : "24c64", "--pace", "--baud", std::to_string(kRate)},
                                      kRate);
        pexan::test::SimProcess& sim = reader.sim();
        const int32_t size = at45 ? kAt45Size : kEepromSize;
        Bytes card(static_cast<std::size_t>(size));
        uint8_t status = 0;

        // The status byte read here is what wire_of uses as the answer to every AT45 status
        // request.
        if (at45 && readreg_45d041(0, &status) != 0) return 1;
        // History and line counts are read and dropped before timing, so the figures taken
        // afterwards cover only the read.
        sim.ok("history");
        counted_bytes(sim);
        const double library_seconds = timed([&] {
            return at45 ? read_45d041(0, 0, 0, size, card.data()) == 0
                        : read_24c64(0, 0, static_cast<int16_t>(size), card.data()) == 0;
        });
        const unsigned long long library_counted = counted_bytes(sim);
        report(at45 ? "read_45d041, whole card" : "read_24c64, 8192 bytes", library_seconds,
               wire_of(sim.ok("history"), card, at45, status), library_counted);
        // Closes the library's reader so that the spawned program can open the same serial path.
        close_reader();

        const double cli_seconds = timed([&] {
            return run_cli({"--port", reader.serial_path(), "--baud", std::to_string(kRate), "read", "--card",
                            at45 ? "at45d041" : "24c64", "-o", out});
        });
        const unsigned long long cli_counted = counted_bytes(sim);
        const Bytes read_back = file_bytes(out);
        // The spawned program's output must match the library's read byte for byte, or the run
        // fails with status 1.
        if (read_back != card) {
            std::fprintf(stderr, "pexan read other bytes than the library\n");
            return 1;
        }
        // The program's requests are priced against the same card image and status byte as the
        // library's.
        report(at45 ? "pexan read --card at45d041 -o FILE" : "pexan read --card 24c64 -o FILE", cli_seconds,
               wire_of(sim.ok("history"), card, at45, status), cli_counted);
    }
    ::unlink(out.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
