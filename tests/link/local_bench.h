// The link cases' reader on Linux: a simulator of each case's own (the
// shared SimReader, not opened); COM1 is mapped to the link that follows its
// serial line, COM20 to a path where there is no port.
#pragma once

#include <optional>
#include <string>

#include "link_bench.h"
#include "scoped_env.h"
#include "sim_reader.h"

namespace pexan::test {

class LocalBench : public LinkBench {
public:
    explicit LocalBench(Link link);

    SimControl& sim() override { return reader_.sim(); }
    SimProcess& process() { return reader_.sim(); }
    void replug_usb() override { reader_.usb().replug(); }

private:
    SimReader reader_;
    std::optional<ScopedEnv> com1_;
    std::optional<ScopedEnv> com20_;
};

// The simulator process behind a bench of the Linux tests.
inline SimProcess& local_process(LinkBench& bench) { return static_cast<LocalBench&>(bench).process(); }

}  // namespace pexan::test
