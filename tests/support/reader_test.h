// A case per link, each with a simulated reader of its own (sim_reader.h),
// for INSTANTIATE_TEST_SUITE_P(..., all_links(), link_case_name).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim_reader.h"

namespace pexan::test {

inline auto all_links() { return ::testing::Values(Link::Serial, Link::Usb, Link::Libusb); }
inline std::string link_case_name(const ::testing::TestParamInfo<Link>& info) { return link_name(info.param); }

class ReaderTest : public ::testing::TestWithParam<Link> {
protected:
    // Starts the simulator with `card` in the slot and opens the library on
    // it over this case's link.
    void start(const std::string& card) {
        reader_ = std::make_unique<SimReader>(GetParam(), std::vector<std::string>{"--card", card});
    }

    SimReader& reader() { return *reader_; }
    SimProcess& sim() { return reader_->sim(); }
    std::vector<std::string> requests() { return reader_->requests(); }
    std::vector<unsigned char> card_image() { return reader_->card_image(); }

private:
    std::unique_ptr<SimReader> reader_;
};

}  // namespace pexan::test
