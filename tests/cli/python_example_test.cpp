// The Python example drives the library through the pexan module against
// the simulated reader.
#include "cli_fixture.h"

namespace pexan::test {
namespace {

using ::testing::HasSubstr;

// A sanitized library needs its run time loaded before the interpreter.
EnvList python_environment(const std::string& usb) {
    EnvList env{{"CH375_SIM", usb}, {"PEXAN_LIBRARY", PEXAN_LIBRARY_PATH}, {"PYTHONPATH", PYTHON_MODULE_PATH}};
    if (std::string(PEXAN_SANITIZER_RUNTIME).size() > 0) {
        env.emplace_back("LD_PRELOAD", PEXAN_SANITIZER_RUNTIME);
        env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // the interpreter's own
    }
    return env;
}

TEST_F(CliTest, PythonExampleOpensDetectsAndReads) {
    if (PEXAN_SANITIZED && std::string(PEXAN_SANITIZER_RUNTIME).empty())
        GTEST_SKIP() << "the compiler names no sanitizer run time to preload into Python";
    start_sim({"--card", "sle4442"});
    for (const Link link : {Link::Serial, Link::Usb}) {
        SCOPED_TRACE(link_name(link));
        const CliRun run = run_command({PYTHON3_PATH, PYTHON_EXAMPLE_PATH, "--port", program_port(sim(), link).port},
                                       python_environment(sim().usb()));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("card: SLE4442"));
        EXPECT_THAT(run.out, HasSubstr("0000  A2 13 10 91 FF FF 81 15"));
    }
    sim().ok("remove");
    const CliRun empty = run_command({PYTHON3_PATH, PYTHON_EXAMPLE_PATH, "--port", "usb"},
                                     python_environment(sim().usb()));
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_THAT(empty.err, HasSubstr("no card"));
}

}  // namespace
}  // namespace pexan::test
