// The link cases' reader on Linux: a simulator of each case's own, started
// as a child process; COM1 is mapped to a link that follows its serial line.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link_bench.h"
#include "scoped_env.h"
#include "sim_process.h"
#include "usb_access.h"

namespace pexan::test {

class LocalBench : public LinkBench {
public:
    // The simulator's serial side, or (given a backend) its USB side.
    explicit LocalBench(std::optional<UsbBackend> usb);
    ~LocalBench() override;

    SimControl& sim() override { return process_; }
    SimProcess& process() { return process_; }
    void replug_usb() override { usb_->replug(); }

    // The stable path to the serial line, which the simulator points at its
    // new line after an unplug.
    const std::string& serial_link() const { return link_; }

private:
    std::string dir_;
    std::string link_;
    SimProcess process_;
    std::optional<ScopedEnv> com1_;
    std::optional<ScopedEnv> com20_;
    std::optional<UsbAccess> usb_;
};

// The simulator process behind a bench of the Linux tests.
inline SimProcess& local_process(LinkBench& bench) { return static_cast<LocalBench&>(bench).process(); }

}  // namespace pexan::test
