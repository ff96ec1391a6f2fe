// The serial devices a reader may sit on, and the COM names that reach them.
#pragma once

#include <string>
#include <vector>

namespace pexan::cli {

struct SerialPort {
    std::string path;
    std::string com;      // "COM3" when --port COM3 reaches it, else ""
    bool from_environment = false;  // named by PEXAN_COM<n>
};

// Serial devices under /dev (ttyS ports only when the kernel found a UART
// behind them, USB serial adapters, ACM modems) and every PEXAN_COM<n> set
// in the environment, sorted by path.
std::vector<SerialPort> list_serial_ports();

}  // namespace pexan::cli
