// The program-wide state shared by every handler. Zero at start, never saved.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace cardtool {

struct ProgramState {
    // Result of the most recent library call a handler made; tested right
    // after the call and never shown.
    int16_t LastStatus = 0;
    // Passed as the device argument of every library call; the library
    // ignores it.
    uint8_t ReaderAddress = 0;
    // open_reader's port selector: COM number minus one, or 100 for USB.
    uint16_t PortIndex = 0;
    int32_t BaudRate = 0;
    std::array<uint8_t, 3> PscBytes{};
    std::array<uint8_t, 256> CardData{};
    // get_status writes its 16-bit card-present flag into the first two
    // bytes, in the host's byte order.
    std::array<uint8_t, 10> CardStatus{};
    // 1 once the issuing loop has finished with the card now in the reader.
    int32_t CardDone = 0;

    // The card-present flag kept in CardStatus, read back whole: its first
    // byte alone is the wrong half on a big-endian host.
    bool card_present() const {
        int16_t flag = 0;
        std::memcpy(&flag, CardStatus.data(), sizeof flag);
        return flag != 0;
    }
};

}  // namespace cardtool
