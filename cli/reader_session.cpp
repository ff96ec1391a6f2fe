#include "reader_session.h"

#include "failures.h"
#include "pexan.h"

namespace pexan::cli {

ReaderSession::ReaderSession(const PortSpec& port, int32_t baud) : port_(port) {
    int16_t rc = 0;
    if (port.kind == PortSpec::Kind::Path) rc = open_reader_path(0, port.path.c_str(), baud);
    else rc = open_reader(0, port.selector, baud);
    if (rc != 0) {
        std::string what = "opening the reader on " + port.label();
        if (port.kind == PortSpec::Kind::Usb && rc == PEXAN_E_OPEN)
            throw Failure(what + " failed: the USB reader cannot be opened (is it plugged in?) [" + std::to_string(rc) + "]");
        fail_open(what, rc);
    }
}

ReaderSession::~ReaderSession() { (void)close_reader(); }

std::string no_card_hint() {
    int16_t present = 0;
    if (get_status(0, &present) == 0 && present == 0) return "; there is no card in the reader";
    return {};
}

}  // namespace pexan::cli
