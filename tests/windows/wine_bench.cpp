// The link cases' reader under Wine: the one simulator scripts/test-windows
// started, steered through its control port and put back to its start for
// each case. COM1 and COM12 lead to its serial line; CH375DLL.dll reaches
// its USB side over the loopback port named by CH375_SIM.
#include "link_bench.h"
#include "tcp_sim_control.h"

namespace pexan::test {
namespace {

class WineBench : public LinkBench {
public:
    WineBench() {
        sim().ok("clearfaults");
        sim().ok("rate 9600");
        sim().ok("remove");
        sim().ok("insert sle4442");
        sim().ok("history");
    }
    SimControl& sim() override { return wine_sim(); }
    // The stand-in connects afresh at the next open.
    void replug_usb() override {}
};

}  // namespace

std::unique_ptr<LinkBench> serial_bench() { return std::make_unique<WineBench>(); }
std::unique_ptr<LinkBench> usb_bench(const std::string&) { return std::make_unique<WineBench>(); }
std::vector<std::string> usb_backends() { return {"Ch375Dll"}; }

// A missing byte ends a read once a ReadFile of 700 ms has returned empty
// after more than 720 ms: after about 1400 ms, give or take the tick
// counter's step.
const SerialTiming kSerialTiming = {.early = 16, .late = 520, .at_once = 500, .failed_open = 300};

}  // namespace pexan::test
