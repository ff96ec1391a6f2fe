// The handlers with a fake window, the way each core test uses them.
#pragma once

#include <filesystem>

#include "fake_window.h"
#include "handlers.h"

namespace cardtool::test {

struct Tool {
    explicit Tool(const std::filesystem::path& folder = std::filesystem::temp_directory_path())
        : handlers(window, window.timer, window.pause, folder) {}
    FakeWindow window;
    Handlers handlers;
    ProgramState& state() { return handlers.state(); }
};

}  // namespace cardtool::test
