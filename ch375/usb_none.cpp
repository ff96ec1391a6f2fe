// Builds without a USB library of ours: on Windows the vendor's library
// serves real readers, and this stand-in only the simulated one.
#include "backend.h"

namespace ch375 {

std::unique_ptr<Backend> open_usb_device(std::string* failure) {
    *failure = "no USB reader could be opened";
    return nullptr;
}

}  // namespace ch375
