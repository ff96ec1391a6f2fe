// What the reliability suite takes from tests/support: the fault list,
// shared with the link tests, and the library opened on the simulator.
#pragma once

#include "fault_cases.h"
#include "sim_reader.h"

namespace pexan::reliability {

using test::Effect;
using test::FaultCase;
using test::Link;
using test::Recovery;
using test::SideEffect;
using test::SimReader;
using test::fault_cases;
using test::fault_line;
using test::fault_named;
using test::kSerialByteTimeoutMs;
using test::kSerialSilenceMs;
using test::kUsbTimeoutMs;
using test::link_name;

}  // namespace pexan::reliability
