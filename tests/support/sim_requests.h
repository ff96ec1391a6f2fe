// Request data parts in the card layout, for driving card models directly.
#pragma once

#include <cstdint>
#include <vector>

namespace pexan::sim::test {

using Bytes = std::vector<uint8_t>;

// Six bytes: type, zero, address high and low, count high and low. Address 0x0123 with count 16
// gives {type, 0, 0x01, 0x23, 0x00, 0x10}. Values above 0xFFFF keep only their low 16 bits.
inline std::vector<uint8_t> memory_read(uint8_t type, unsigned address, unsigned count) {
    return {type, 0, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
}

inline std::vector<uint8_t> memory_write(uint8_t type, unsigned address, const std::vector<uint8_t>& bytes) {
    // The count field is the number of data bytes that follow.
    auto data = memory_read(type, address, static_cast<unsigned>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
}

inline std::vector<uint8_t> psc_request(uint8_t type, const std::vector<uint8_t>& psc) {
    // Type and zero, then the code's length as two bytes, high byte first, then the code itself.
    std::vector<uint8_t> data{type, 0, static_cast<uint8_t>(psc.size() >> 8), static_cast<uint8_t>(psc.size())};
    data.insert(data.end(), psc.begin(), psc.end());
    return data;
}

inline std::vector<uint8_t> security_request(uint8_t type) { return {type, 0}; }

// SLE4442 protection read: no address, just a length.
inline std::vector<uint8_t> protection_read_42(unsigned length) {
    return {0x25, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
}

inline std::vector<uint8_t> at45_read(unsigned page, unsigned offset, unsigned count) {
    // Page and offset take two bytes each but count only one, so a count of 256 is sent as 0.
    return {0x15, static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page), static_cast<uint8_t>(offset >> 8),
            static_cast<uint8_t>(offset), static_cast<uint8_t>(count)};
}

inline std::vector<uint8_t> at45_write(unsigned page, unsigned offset, const std::vector<uint8_t>& bytes) {
    auto data = at45_read(page, offset, static_cast<unsigned>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
}

// Just the type code, with no page, offset or count.
inline std::vector<uint8_t> at45_status() { return {0x15}; }

// The command bytes these data parts go with, as passed to a card model's handle().
constexpr uint8_t kWrite = 0x75;
constexpr uint8_t kRead = 0x76;
constexpr uint8_t kWriteProtection = 0x77;
constexpr uint8_t kReadProtection = 0x78;
constexpr uint8_t kChangePsc = 0x79;
constexpr uint8_t kVerify = 0x7A;
constexpr uint8_t kReadSecurity = 0x7C;
constexpr uint8_t kStatus = 0x7D;

}  // namespace pexan::sim::test
