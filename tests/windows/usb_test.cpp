// Pexan.dll on USB under Wine, where CH375DLL.dll finds the simulator at the
// loopback TCP port named by CH375_SIM: what that variable may hold. The
// cases every system shares are in tests/link/link_cases.cpp.
#include <gtest/gtest.h>

#include "pexan.h"
#include "scoped_env.h"

namespace {

using pexan::test::ScopedEnv;

TEST(UsbOpen, MissingDeviceGivesMinusThirtyTwo) {
    for (const char* where : {"1", "not-a-port", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(where ? where : "unset");
        ScopedEnv env("CH375_SIM", where);
        EXPECT_EQ(open_reader(0, PEXAN_PORT_USB, 9600), -32);
        EXPECT_EQ(close_reader(), 0);  // the mode stays USB after the failed open
    }
}

}  // namespace
