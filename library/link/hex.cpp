// Hex text and byte conversions; no reader involved.
#include <cstring>

#include "pexan.h"

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

extern "C" {

PEXAN_API int16_t PEXAN_CALL asc_hex(char* text, uint8_t* bytes, int32_t count) {
    for (char* p = text; *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
    for (int32_t i = 0; i < count; ++i) {
        // The high digit is looked at first; a zero ends the text, so nothing
        // past it is read.
        const int high = digit_value(text[2 * i]);
        if (high < 0) return PEXAN_E_NOT_HEX;
        const int low = digit_value(text[2 * i + 1]);
        if (low < 0) return PEXAN_E_NOT_HEX;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return 0;
}

PEXAN_API int16_t PEXAN_CALL hex_asc(const uint8_t* bytes, char* text, int32_t count) {
    int32_t i = 0;
    for (; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    text[2 * i] = '\0';
    return 0;
}

PEXAN_API int16_t PEXAN_CALL asc_asc(const uint8_t* source, uint8_t* destination, uint32_t count) {
    if (count) std::memmove(destination, source, count);
    return 0;
}

}  // extern "C"
