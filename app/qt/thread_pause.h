// Pauses block the user-interface thread: no event, no timer tick and no
// repaint is handled meanwhile, as the issuing loop expects.
#pragma once

#include <QThread>

#include "issuing_ports.h"

class ThreadPause : public cardtool::Pause {
public:
    void pause_ms(int32_t ms) override {
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    }
};
