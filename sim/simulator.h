// The simulated reader process: the reader model behind a pseudo-terminal
// and a USB socket, with a line-oriented control input.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "card_feed.h"
#include "faults.h"
#include "frame_codec.h"
#include "pty_port.h"
#include "reader.h"
#include "tcp_usb_port.h"
#include "usb_port.h"

namespace pexan::sim {

// Set from a signal handler to end run() at its next turn.
extern volatile std::sig_atomic_t g_stop_requested;

struct Options {
    bool serial = true;
    std::string pty_link;           // symlink to the slave, when set
    bool usb = true;
    std::string usb_path;           // socket path; a temporary one when empty
    int32_t usb_tcp_port = -1;      // USB side on 127.0.0.1 too: -1 none, 0 any free port
    int32_t rate = 9600;            // the reader's line rate
    bool pace = false;              // model the line's byte times
    bool uart = false;              // also take request bytes at the line rate, as a UART
    std::string card;               // the card in the slot at start
    std::vector<std::string> feed;  // cards handed in after it
    std::string endless;            // then fresh cards of this kind forever
    bool swap_during_faults = false;  // the feed may swap a finished card while a status answer is lost
    bool exit_on_eof = false;       // end when the control input closes
};

class Simulator {
public:
    bool start(const Options& options, std::string* error);
    std::string ready_line() const;

    // Serves until "quit" or end of the control input. Answers to control
    // lines and events go to `out`.
    int run(int control_fd, std::FILE* out);

    // One control line; the reply starts with "ok" or "error".
    std::string command(const std::string& line);

private:
    void serve_pty();
    void serve_usb();
    void serve_usb_tcp();
    Delivery respond(const frame::Frame& request, bool usb);
    void send_pty(const Delivery& delivery, int64_t line_free_ns);
    void reopen_pty();
    bool insert(const std::string& description, std::string* error);
    void event(const std::string& text);

    Options options_;
    Reader reader_;
    FaultPlan faults_;
    CardFeed feed_;
    PtyPort pty_;
    UsbPort usb_;
    TcpUsbPort usb_tcp_;
    frame::SerialDecoder decoder_;
    int64_t line_free_ns_ = 0;   // when the last received byte has fully arrived
    int64_t last_byte_ns_ = 0;
    int64_t uart_next_ns_ = 0;   // --uart: the next request byte is taken no earlier
    std::vector<std::string> history_;
    uint64_t line_rx_ = 0;  // bytes taken from and put on the serial line
    uint64_t line_tx_ = 0;
    std::FILE* out_ = nullptr;
    bool quit_ = false;
};

}  // namespace pexan::sim
