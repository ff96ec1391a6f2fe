// The words for result codes, and the version macros against the library's
// own identity text.
#include <gtest/gtest.h>

#include <string>

#include "pexan.h"

namespace {

// One case: a code and the exact sentence pexan_status_text must return for it.
struct CodeText {
    int code;
    const char* text;
};

TEST(StatusText, EachCodeHasItsSentence) {
    // The cases cover each named error code and the reader's no-card status 0xF9, which has its
    // own sentence. Other positive codes, from 1 up to 255, read as a refusal. Codes past either
    // end (256, -1, -32768) fall to the unknown-failure sentence.
    const CodeText cases[] = {
        {0, "success"},
        {PEXAN_E_LINK, "the reader's answer was malformed or missing (or a write to the port failed)"},
        {PEXAN_E_ACCESS, "the port is in use by another program"},
        {PEXAN_E_TIMEOUT, "the reader stopped answering mid-answer"},
        {PEXAN_E_READ, "reading from the reader failed"},
        {PEXAN_E_WRITE, "writing the card failed"},
        {PEXAN_E_PSC, "the PSC was not accepted"},
        {PEXAN_E_NOT_HEX, "the text is not hex digits"},
        {PEXAN_E_SET_SETTINGS, "the port refuses the settings (is the baud rate supported?)"},
        {PEXAN_E_RANGE, "an address or length is out of range"},
        {0xF9, "the reader answered status 249 (no card)"},
        {1, "the reader refused the request"},
        {255, "the reader refused the request"},
        {256, "the library reported an unknown failure"},
        {-1, "the library reported an unknown failure"},
        {-32768, "the library reported an unknown failure"},
    };
    for (const auto& c : cases) {
        const char* text = pexan_status_text(c.code);
        // Null is checked first so that EXPECT_STREQ never compares against a null pointer.
        // Streaming the code makes a failure name its case.
        ASSERT_NE(text, nullptr) << c.code;
        EXPECT_STREQ(text, c.text) << c.code;
    }
}

TEST(StatusText, NotHexIsTheBaudSearchCode) {
    // One value stands for both the non-hex failure and the failed baud search, so its sentence
    // must fit both.
    EXPECT_EQ(PEXAN_E_NOT_HEX, PEXAN_E_NO_BAUD);
    char text[] = "0G";
    uint8_t byte = 0;
    // "0G" has a second digit that is not hex, so converting one byte fails with that code.
    EXPECT_EQ(asc_hex(text, &byte, 1), PEXAN_E_NOT_HEX);
}

TEST(Version, MacrosMatchTheLibrarysText) {
    char text[19] = {};
    ASSERT_EQ(dll_version(text), 0);
    // The library's text is the fixed prefix, then MAJOR.MINOR. With major 1 and minor 2 it would
    // be PXCARDDLL--VER1.2.
    const std::string expected =
        "PXCARDDLL--VER" + std::to_string(PEXAN_VERSION_MAJOR) + "." + std::to_string(PEXAN_VERSION_MINOR);
    EXPECT_EQ(std::string(text), expected);
    // The version string adds the patch number as a third part, which the library's text leaves
    // out.
    EXPECT_EQ(std::string(PEXAN_VERSION_STRING), std::to_string(PEXAN_VERSION_MAJOR) + "." +
                                                     std::to_string(PEXAN_VERSION_MINOR) + "." +
                                                     std::to_string(PEXAN_VERSION_PATCH));
}

}  // namespace
