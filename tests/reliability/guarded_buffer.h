// A caller's buffer with guard bytes on both sides, so that a test sees any
// write before or past the area it hands to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace pexan::reliability {

class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 32;
    static constexpr uint8_t kGuardByte = 0xA7;

    explicit GuardedBuffer(std::size_t size = 0, uint8_t fill = 0xC5)
        // 16-bit storage so that an int16_t output can live at data().
        : size_(size), storage_(std::make_unique<int16_t[]>((2 * kGuard + size + 1) / 2)) {
        std::memset(bytes(), kGuardByte, 2 * kGuard + size);
        std::memset(data(), fill, size);
    }

    uint8_t* data() { return bytes() + kGuard; }
    const uint8_t* data() const { return bytes() + kGuard; }
    std::size_t size() const { return size_; }
    std::span<const uint8_t> view() const { return {data(), size_}; }
    int16_t* as_int16() { return reinterpret_cast<int16_t*>(data()); }
    char* as_text() { return reinterpret_cast<char*>(data()); }

    void fill_with(std::span<const uint8_t> content) {
        if (!content.empty()) std::memcpy(data(), content.data(), content.size());
    }

    // True while no byte outside the area has changed.
    bool guards_intact() const {
        const uint8_t* all = bytes();
        for (std::size_t i = 0; i < kGuard; ++i)
            if (all[i] != kGuardByte || all[kGuard + size_ + i] != kGuardByte) return false;
        return true;
    }

private:
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage_.get()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(storage_.get()); }

    std::size_t size_;
    std::unique_ptr<int16_t[]> storage_;
};

}  // namespace pexan::reliability
