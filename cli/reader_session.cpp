/*
 * Opens the reader for the lifetime of a ReaderSession and closes it on destruction; no_card_hint
 * asks the reader whether its slot is empty.
 */
#include "reader_session.h"

#include "failures.h"
#include "pexan.h"
#include "usb_readers.h"

namespace pexan::cli {

ReaderSession::ReaderSession(const PortSpec& port, int32_t baud) : port_(port) {
    int16_t rc = 0;
    // Runs before the open call, because the library picks the USB device named in the
    // environment.
    aim_at_usb_reader(port);
    if (port.kind == PortSpec::Kind::Path) rc = open_reader_path(0, port.path.c_str(), baud);
    else rc = open_reader(0, port.selector, baud);
    if (rc != 0) fail_open("opening the reader on " + port.label(), rc, port.kind == PortSpec::Kind::Usb);
}

ReaderSession::~ReaderSession() { (void)close_reader(); }

std::string no_card_hint() {
    int16_t present = 0;
    if (get_status(0, &present) == 0 && present == 0) return "; there is no card in the reader";
    return {};
}

}  // namespace pexan::cli
