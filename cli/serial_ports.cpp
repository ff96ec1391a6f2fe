/*
 * Builds the list of serial devices a reader may sit on, each tagged with the COM name that
 * reaches it. Mappings from PEXAN_COM1 to PEXAN_COM20 are entered first. A scan of /dev then adds
 * matching nodes. A map keyed by path drops duplicates and orders the result by string comparison,
 * so /dev/ttyS10 comes before /dev/ttyS2.
 */
#include "serial_ports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace pexan::cli {

namespace {

constexpr int kComPorts = 20;

bool has_prefix(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A ttyS node exists for every possible UART; type 0 means none is there.
bool uart_present(const std::string& name) {
    std::ifstream type("/sys/class/tty/" + name + "/type");
    int value = 0;
    return type >> value && value != 0;
}

}  // namespace

std::vector<SerialPort> list_serial_ports() {
    // What COM<n> resolves to: PEXAN_COM<n>, else /dev/ttyS(n-1).
    std::map<std::string, SerialPort> ports;
    std::map<std::string, std::string> com_of;
    for (int n = 1; n <= kComPorts; ++n) {
        const std::string com = "COM" + std::to_string(n);
        if (const char* mapped = std::getenv(("PEXAN_" + com).c_str()); mapped && *mapped) {
            ports[mapped] = SerialPort{mapped, com, true};
            com_of[mapped] = com;
        } else {
            // emplace keeps an earlier entry, so a path already tied to a COM name keeps it; with
            // no mapping, COM3 reaches /dev/ttyS2.
            com_of.emplace("/dev/ttyS" + std::to_string(n - 1), com);
        }
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        const bool wanted = (has_prefix(name, "ttyS") && uart_present(name)) || has_prefix(name, "ttyUSB") ||
                            has_prefix(name, "ttyACM") || has_prefix(name, "ttyAMA") || has_prefix(name, "rfcomm");
        if (!wanted) continue;
        const std::string path = entry.path().string();
        // A device named by the environment keeps its entry marked from_environment.
        if (ports.count(path)) continue;
        const auto com = com_of.find(path);
        ports[path] = SerialPort{path, com == com_of.end() ? std::string() : com->second, false};
    }
    std::vector<SerialPort> out;
    for (auto& [path, port] : ports) out.push_back(port);
    return out;
}

}  // namespace pexan::cli
