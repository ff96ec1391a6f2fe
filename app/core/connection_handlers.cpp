// The connection panel: open and close the reader, reader address, buzzer,
// and the key that closes the window.
#include <string>

#include "handlers.h"
#include "integer_text.h"
#include "pexan.h"
#include "texts.h"

namespace cardtool {

namespace {

constexpr int kF4 = 115;
constexpr int16_t kBeepUnits = 25;  // 250 ms in units of 10 ms

}  // namespace

void Handlers::Btn_comClick() {
    const std::string port = window_.port_text();
    if (port.empty()) {
        window_.plain_message(text::kPortEmpty);
        return;
    }
    // "COMn" selects port n - 1; the list offers nothing else.
    state_.PortIndex = port == text::kUsbPort
                           ? uint16_t{PEXAN_PORT_USB}
                           : static_cast<uint16_t>(parse_integer(port.substr(port.size() < 3 ? port.size() : 3)) - 1);
    state_.ReaderAddress = 0;
    state_.BaudRate = parse_integer(window_.baud_text());

    if (window_.connect_caption() == text::kOpenPort) {
        state_.LastStatus = open_reader(state_.ReaderAddress, static_cast<int16_t>(state_.PortIndex), state_.BaudRate);
        if (state_.LastStatus != 0) {
            window_.plain_message(text::kOpenFailed);
            return;
        }
        // The card in the slot may have been changed while the port was shut.
        loop_.reader_reconnected();
        state_.LastStatus = get_address();
        state_.ReaderAddress = static_cast<uint8_t>(state_.LastStatus & 0xFF);
        window_.set_connect_caption(text::kClosePort);
        window_.plain_message(text::kOpenDone);
        return;
    }
    state_.LastStatus = close_reader();
    if (state_.LastStatus == 0) {
        loop_.reader_reconnected();
        window_.set_connect_caption(text::kOpenPort);
        window_.plain_message(text::kCloseDone);
    } else {
        window_.plain_message(text::kCloseFailed);
    }
}

void Handlers::Btn_readaddrClick() {
    state_.LastStatus = get_address();
    if (state_.LastStatus < 0) return;
    state_.ReaderAddress = static_cast<uint8_t>(state_.LastStatus & 0xFF);
    window_.select_address(state_.ReaderAddress);
    uint8_t version[20] = {};
    state_.LastStatus = read_version(state_.ReaderAddress, static_cast<int16_t>(sizeof version), version);
    if (state_.LastStatus == 0) window_.plain_message(text::kAddressRead);
}

void Handlers::Btn_setaddrClick() {
    const int index = window_.address_index();
    // Address 0 is not a choice; with nothing selected there is nothing to set.
    if (index <= 0) return;
    state_.LastStatus = mod_address(state_.ReaderAddress, static_cast<int16_t>(index));
    state_.ReaderAddress = static_cast<uint8_t>(index);
    // The one place where a positive result means success.
    window_.plain_message(state_.LastStatus > 0 ? text::kAddressSet : text::kAddressNotSet);
}

void Handlers::Btn_beepClick() { state_.LastStatus = cmd_beep(state_.ReaderAddress, kBeepUnits); }

void Handlers::FormKeyDown(int& key) {
    if (key == kF4) window_.close_window();
}

}  // namespace cardtool
