// The hidden card-number list (loaded from and saved to text files beside the
// program) and the three card buttons.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "card_numbers.h"
#include "handlers.h"
#include "pexan.h"
#include "platform_error.h"
#include "texts.h"

namespace cardtool {

namespace {

constexpr uint16_t kCardNumberAddress = 36;
constexpr int16_t kCardNumberSize = 8;
constexpr const char* kTestNumber = "2000123456789010";

PlatformError file_error(const char* what, const std::filesystem::path& path) {
    return PlatformError(std::string(what) + " \"" + path.string() + "\": " + std::strerror(errno));
}

void save_rows(const Window& window, const std::filesystem::path& path, const char* status) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw file_error("Cannot create file", path);
    for (int row = 0; row < window.row_count(); ++row) {
        if (window.row_status(row) == status) out << window.row_number(row) << "\r\n";
    }
    out.close();
    if (!out) throw file_error("Cannot write file", path);
}

}  // namespace

void Handlers::Button1Click() {
    window_.clear_rows();
    const auto path = folder_ / text::kCardNumberFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw file_error("Cannot open file", path);
    int row = 0;
    // Rows are added as they are read, so a read error keeps the rows before it.
    read_card_numbers(in, [&](const std::string& number) {
        window_.add_row(row_caption(++row), number, text::kNotIssued);
    });
    if (in.bad()) throw file_error("Cannot read file", path);
}

void Handlers::Button4Click() {
    save_rows(window_, folder_ / text::kIssuedFile, text::kIssued);
    save_rows(window_, folder_ / text::kNotIssuedFile, text::kNotIssued);
}

void Handlers::Button2Click() {
    state_.ReaderAddress = 0;
    state_.LastStatus = read_42(state_.ReaderAddress, kCardNumberAddress, kCardNumberSize, state_.CardData.data());
    if (state_.LastStatus != 0) return;
    window_.append_log(text::kCardNumberRead + card_number_text(state_.CardData.data()));
}

void Handlers::Button3Click() {
    // Neither result goes to LastStatus; the write's is tested directly.
    // asc_hex may write to its text, so it gets a copy of the constant.
    std::string number = kTestNumber;
    uint8_t bytes[kCardNumberSize] = {};
    asc_hex(number.data(), bytes, kCardNumberSize);
    const int16_t written = write_42(state_.ReaderAddress, kCardNumberAddress, kCardNumberSize, bytes);
    window_.plain_message(written == 0 ? text::kCardWritten : text::kCardNotWritten);
}

void Handlers::Button9Click() {
    int16_t present = 0;
    state_.LastStatus = get_status(state_.ReaderAddress, &present);
    std::memcpy(state_.CardStatus.data(), &present, sizeof present);
    window_.plain_message(state_.card_present() ? text::kCardPresent : text::kNoCard);
}

}  // namespace cardtool
