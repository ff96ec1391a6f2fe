/*
 * The window serves the loop as messages, log and PSC inputs, and state_ is built before loop_.
 */
#include "handlers.h"

#include <utility>

namespace cardtool {

Handlers::Handlers(Window& window, Timer& timer, Pause& pause, std::filesystem::path program_folder)
    : window_(window),
      folder_(std::move(program_folder)),
      loop_(state_, window, window, timer, pause, window) {}

}  // namespace cardtool
