// A simulated reader (both sides) and a scratch folder per test, and pexan
// run against the reader over its pseudo-terminal or its USB socket.
#pragma once

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pexan_runner.h"
#include "sim_reader.h"

namespace pexan::test {

class CliTest : public ::testing::Test {
protected:
    void TearDown() override {
        sim_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Starts the simulator with these arguments.
    SimProcess& start_sim(const std::vector<std::string>& args) {
        sim_ = std::make_unique<SimProcess>(args);
        return *sim_;
    }
    SimProcess& sim() { return *sim_; }

    // pexan run against the simulator's side of `link` (Serial or Usb).
    CliRun on(Link link, std::vector<std::string> args, EnvList env = {}, const std::string& input = "") {
        const ProgramPort to = program_port(*sim_, link);
        args.insert(args.begin(), {"--port", to.port});
        env.insert(env.end(), to.env.begin(), to.env.end());
        return run_pexan(args, env, input);
    }

    // A path in this test's scratch folder.
    std::string path(const std::string& name) {
        if (dir_.empty()) {
            char pattern[] = "/tmp/pexan-cli-test-XXXXXX";
            dir_ = ::mkdtemp(pattern);
        }
        return (dir_ / name).string();
    }

private:
    std::unique_ptr<SimProcess> sim_;
    std::filesystem::path dir_;
};

// Neither stream of the run, in either case, holds any of the secrets.
inline void expect_no_secret(const CliRun& run, const std::vector<std::string>& secrets) {
    for (std::string secret : secrets) {
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(run.out.find(secret), std::string::npos) << "secret in stdout: " << run.out;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << "secret in stderr: " << run.err;
            for (auto& c : secret) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
}

}  // namespace pexan::test
