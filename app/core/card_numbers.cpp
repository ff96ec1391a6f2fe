/*
 * Reads the card-number file into list rows, and formats row captions and the card numbers read
 * from a card. read_card_numbers reads one byte at a time and hands each number over as soon as
 * its line ends.
 */
#include "card_numbers.h"

#include <cstdio>

namespace cardtool {

namespace {

constexpr int kCtrlZ = 26;

}  // namespace

void read_card_numbers(std::istream& in, const std::function<void(const std::string&)>& add) {
    for (;;) {
        int c = in.get();
        while (c != std::char_traits<char>::eof() && c != kCtrlZ && static_cast<unsigned char>(c) <= 32) c = in.get();
        if (c == std::char_traits<char>::eof() || c == kCtrlZ) return;
        std::string line;
        while (c != std::char_traits<char>::eof() && c != '\n') {
            if (c == '\r') {
                // CR LF ends the line; a CR alone is dropped.
                if (in.peek() == '\n') {
                    in.get();
                    break;
                }
            } else {
                line.push_back(static_cast<char>(c));
            }
            c = in.get();
        }
        // A last line without LF is still handed over, and the next get() then returns end of
        // file.
        add(line);
    }
}

std::string row_caption(int row_number) {
    char buffer[16];
    // Sixteen bytes hold any int with its sign, so the caption is never cut short.
    std::snprintf(buffer, sizeof buffer, "%05d", row_number);
    return buffer;
}

std::string card_number_text(const uint8_t* bytes) {
    std::string text;
    text.reserve(16);
    for (int i = 0; i < 8; ++i) {
        text.push_back(static_cast<char>('0' + (bytes[i] >> 4)));
        text.push_back(static_cast<char>('0' + (bytes[i] & 0x0F)));
    }
    return text;
}

}  // namespace cardtool
