// The simulator's control input as the Windows tests reach it: one loopback
// TCP connection to the port named by PEXAN_SIM_CONTROL, opened on first use
// and kept for the whole run (the simulator takes exactly one).
#pragma once

#include "sim_control.h"

namespace pexan::test {

// The connection; throws when PEXAN_SIM_CONTROL is unset or the port does
// not answer.
SimControl& wine_sim();

}  // namespace pexan::test
