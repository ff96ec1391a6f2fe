// The window's event handlers, free of any window toolkit: the connection
// panel, PSC verification and change, the issuing loop's buttons and timer,
// and the card-number list with its card buttons. Each runs on the
// user-interface thread and may throw PlatformError, which ends it.
#pragma once

#include <filesystem>
#include <string>

#include "issuing_loop.h"
#include "program_state.h"
#include "window.h"

namespace cardtool {

class Handlers {
public:
    // program_folder: where the card-number files live (the folder of the
    // program file).
    Handlers(Window& window, Timer& timer, Pause& pause, std::filesystem::path program_folder);

    ProgramState& state() { return state_; }
    const ProgramState& state() const { return state_; }
    IssuingLoop& loop() { return loop_; }

    // Connection panel.
    void Btn_comClick();
    void Btn_readaddrClick();
    void Btn_setaddrClick();
    void Btn_beepClick();
    // F4 (key code 115) closes the window.
    void FormKeyDown(int& key);

    // PSC verification and change.
    void Button7Click();
    void Button10Click();

    // Issuing loop.
    void Button8Click();
    void Button12Click();
    TickOutcome Timer1Timer();

    // Card-number list and card buttons.
    void Button1Click();
    void Button4Click();
    void Button2Click();
    void Button3Click();
    void Button9Click();

private:
    // Asks for the new PSC a second time, masked; false, after saying so
    // when they differ, unless both spell the same PSC.
    bool new_psc_confirmed();

    Window& window_;
    std::filesystem::path folder_;
    ProgramState state_;
    IssuingLoop loop_;
};

}  // namespace cardtool
