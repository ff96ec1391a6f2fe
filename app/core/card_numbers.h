// The card-number list's text formats: the file of numbers to load, the row
// numbering, and the card number as stored on the card.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace cardtool {

// Reads one card number per line and hands each to `add`, in file order, as
// it is read. Leading characters 0 to 32 of a line (blanks, tabs, empty
// lines) are skipped, and Ctrl-Z there ends the file; the rest of the line up
// to LF or CR LF is the number, trailing blanks included; a CR not followed by
// LF is dropped. Bytes are kept as they are (the system's 8-bit encoding).
void read_card_numbers(std::istream& in, const std::function<void(const std::string&)>& add);

// The row caption: at least five digits with leading zeros (1 -> "00001").
std::string row_caption(int row_number);

// 8 bytes of packed decimal digits as 16 characters, high half first. Each
// half is written as '0' + its value, so 10 to 15 give ':' to '?'.
std::string card_number_text(const uint8_t* bytes);

}  // namespace cardtool
