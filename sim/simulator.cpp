/*
 * Runs the simulated reader behind its transports: start() sets up the reader and card feed from
 * the options and opens the pty, the USB socket and the USB TCP listener, and run() polls all of
 * them together with the control channel. Each decoded request goes through respond(), which logs
 * it, draws a fault for its command byte, lets the reader answer, lets the feed take out or hand
 * in a card, and turns the answer into a Delivery for the calling transport to write. Each
 * transport applies a staged rate change only after its answer has gone out.
 */
#include "simulator.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "line_clock.h"

namespace pexan::sim {

// Set by the signal handler; run() checks it before each poll pass.
volatile std::sig_atomic_t g_stop_requested = 0;

namespace {

constexpr int64_t kRequestGapNs = 1'000'000'000;  // a request idle this long is dropped

// Two uppercase hex digits per byte with no separator: {0x7A, 0x05} gives "7A05".
std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void pause_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// The card goes in before any transport opens, an explicit card takes the place of the feed's
// first card, and a bad card description fails start() before any socket or pty exists.
bool Simulator::start(const Options& options, std::string* error) {
    options_ = options;
    reader_.set_line_rate(options.rate);
    for (const auto& d : options.feed) feed_.add(d);
    if (!options.endless.empty()) feed_.set_endless(options.endless);
    feed_.set_swap_during_faults(options.swap_during_faults);
    if (!options.card.empty()) {
        if (!insert(options.card, error)) return false;
    } else if (feed_.has_next()) {
        if (!insert(feed_.take_next(), error)) return false;
    }
    if (options.serial && !pty_.open(options.pty_link, error)) return false;
    if (options.usb) {
        std::string path = options.usb_path;
        if (path.empty()) path = "/tmp/pexan-sim-" + std::to_string(::getpid()) + ".sock";
        if (!usb_.listen(path, error)) return false;
    }
    if (options.usb_tcp_port >= 0 && !usb_tcp_.listen(static_cast<uint16_t>(options.usb_tcp_port), error))
        return false;
    return true;
}

std::string Simulator::ready_line() const {
    std::string line = "ready";
    if (options_.serial) line += " pty=" + pty_.slave_path();
    if (options_.serial && !options_.pty_link.empty()) line += " link=" + options_.pty_link;
    if (options_.usb) line += " usb=" + usb_.path();
    // Reports the bound port, which differs from the option when 0 asked for any free port.
    if (options_.usb_tcp_port >= 0) line += " usbtcp=" + std::to_string(usb_tcp_.port());
    return line;
}

bool Simulator::insert(const std::string& description, std::string* error) {
    auto card = make_card(description, error);
    if (!card) return false;
    reader_.insert(std::move(card));
    // The feed is told only after a card has actually been made and inserted.
    feed_.inserted();
    return true;
}

void Simulator::event(const std::string& text) {
    // Events raised before run() sets out_ are dropped; each one is flushed so a driver reading a
    // pipe sees it at once.
    if (!out_) return;
    std::fprintf(out_, "event %s\n", text.c_str());
    std::fflush(out_);
}

std::string Simulator::command(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::string rest;
    // `rest` is everything after the first word with its leading whitespace removed, so card
    // descriptions and fault arguments keep their inner spaces.
    std::getline(in >> std::ws, rest);
    std::string error;
    if (word == "insert") {
        if (!insert(rest, &error)) return "error " + error;
        return "ok";
    }
    if (word == "remove") {
        reader_.remove();
        return "ok";
    }
    if (word == "fault") {
        auto fault = parse_fault(rest, &error);
        if (!fault) return "error " + error;
        faults_.add(*fault);
        return "ok";
    }
    if (word == "clearfaults") {
        faults_.clear();
        return "ok";
    }
    if (word == "rate") {
        // strtol stops at the first non-digit, so "rate 19200x" sets 19200 and "rate x" gives 0
        // and an error; this rate takes effect at once rather than as a pending change.
        const long rate = std::strtol(rest.c_str(), nullptr, 10);
        if (rate <= 0) return "error bad rate";
        reader_.set_line_rate(static_cast<int32_t>(rate));
        return "ok";
    }
    if (word == "pace") {
        if (rest != "on" && rest != "off") return "error pace on|off";
        options_.pace = rest == "on";
        return "ok";
    }
    if (word == "snapshot") {
        if (!reader_.card()) return "error no card";
        return "ok " + hex(reader_.card()->snapshot());
    }
    if (word == "history") {
        std::string out = "ok";
        for (const auto& h : history_) out += " " + h;
        history_.clear();
        return out;
    }
    if (word == "status") {
        std::string out = "ok rate=" + std::to_string(reader_.line_rate());
        out += " card=" + (reader_.card() ? reader_.card()->family() : std::string("none"));
        out += " handed_in=" + std::to_string(feed_.handed_in());
        return out;
    }
    if (word == "linestats") {  // serial bytes each way since the last ask
        std::string out = "ok rx=" + std::to_string(line_rx_) + " tx=" + std::to_string(line_tx_);
        line_rx_ = line_tx_ = 0;
        return out;
    }
    if (word == "quit") {
        quit_ = true;
        return "ok";
    }
    return "error unknown command: " + word;
}

Delivery Simulator::respond(const frame::Frame& request, bool usb) {
    // Logged as head and data in hex, for example "74:" for a 0x74 request with no data; at over
    // 100000 entries the oldest 50000 are dropped.
    history_.push_back(hex({request.head}) + ":" + hex(request.data));
    if (history_.size() > 100000) history_.erase(history_.begin(), history_.begin() + 50000);
    const auto fault = faults_.next(request.head);
    // A pull happens before the reader answers, so the request itself meets an empty slot.
    if (fault && fault->kind == FaultKind::Pull && reader_.card()) {
        reader_.remove();
        event("removed");
    }
    Answer answer = reader_.handle(request.head, request.data);
    // Unplugged once this answer is on its way: a card that had accepted a
    // PSC is locked again when the reader is back.
    if (fault && fault->kind == FaultKind::Disconnect) reader_.lose_power();
    if (feed_.active()) {
        // The feed is told whether this answer reaches the host: it counts as answered unless the
        // drawn fault loses it on this transport.
        const bool answered = !fault || !loses_answer(*fault, usb);
        const CardFeed::Action action = feed_.observe(request.head, reader_.card() != nullptr, answered);
        if (action == CardFeed::Action::Remove || action == CardFeed::Action::Swap) {
            reader_.remove();
            event("removed");
        }
        if (action == CardFeed::Action::Insert || action == CardFeed::Action::Swap) {
            std::string error;
            if (insert(feed_.take_next(), &error)) event("inserted " + reader_.card()->family());
            else event("error " + error);
        }
    }
    return deliver(answer.status, std::move(answer.data), usb, fault);
}

void Simulator::reopen_pty() {
    std::string error;
    // A partly decoded frame belongs to the closed line.
    decoder_.reset();
    if (pty_.open(options_.pty_link, &error)) event("pty=" + pty_.slave_path());
    else event("error " + error);
}

void Simulator::send_pty(const Delivery& delivery, int64_t line_free_ns) {
    const int fd = pty_.fd();
    line_tx_ += delivery.bytes.size();
    const int64_t bt = options_.pace ? byte_time_ns(reader_.line_rate()) : 0;
    const int64_t start = line_free_ns + static_cast<int64_t>(delivery.delay_ms) * 1'000'000;
    // Without a gap the gap position is the end of the answer, so no pause happens; a gap position
    // past the answer is clamped to its end.
    const std::size_t gap_at = delivery.gap_ms ? std::min(delivery.gap_at, delivery.bytes.size()) : delivery.bytes.size();
    // Unpaced: sleep the delay, write up to the gap, pause, then write the rest; the loop resumes
    // after partial writes and stops on an error or a zero-byte write.
    if (bt == 0) {
        if (delivery.delay_ms) pause_ms(delivery.delay_ms);
        std::size_t done = 0;
        while (done < delivery.bytes.size()) {
            if (done == gap_at) pause_ms(delivery.gap_ms);
            const std::size_t end = done < gap_at ? gap_at : delivery.bytes.size();
            const ssize_t n = ::write(fd, delivery.bytes.data() + done, end - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        return;
    }
    // Each byte is on the host's side once its 10 bit times have passed; it
    // is written that much earlier as the pseudo-terminal takes to carry it.
    const int64_t gap_ns = static_cast<int64_t>(delivery.gap_ms) * 1'000'000;
    for (std::size_t j = 0; j < delivery.bytes.size(); ++j) {
        const int64_t pause = j >= gap_at ? gap_ns : 0;
        // Byte j is due (j+1) byte times after the line is free plus the delay, plus the gap for
        // bytes from gap_at on, less the measured pty carry time. At 9600 baud a byte time is
        // 1,041,666 ns, so a 3-byte answer with no delay or gap lands at about 1.04, 2.08 and 3.12
        // ms.
        wait_until_ns(start + pause + static_cast<int64_t>(j + 1) * bt - pty_.to_host_ns());
        if (::write(fd, &delivery.bytes[j], 1) != 1) break;
    }
}

void Simulator::serve_pty() {
    uint8_t buffer[512];
    // A UART takes a byte per byte time; the rest waits in the line.
    if (options_.uart) wait_until_ns(uart_next_ns_);
    const ssize_t n = ::read(pty_.fd(), buffer, options_.uart ? 1 : sizeof buffer);
    if (n <= 0) return;
    int64_t now = now_ns();
    if (options_.uart) uart_next_ns_ = now + byte_time_ns(reader_.line_rate());
    // Bytes sent at another rate than the reader's arrive as noise: dropped.
    if (pty_.host_rate() != reader_.line_rate()) {
        decoder_.reset();
        return;
    }
    // A request left idle for over a second is abandoned before this byte is decoded.
    if (now - last_byte_ns_ > kRequestGapNs) decoder_.reset();
    line_rx_ += static_cast<uint64_t>(n);
    last_byte_ns_ = now;
    const int64_t bt = options_.pace ? byte_time_ns(reader_.line_rate()) : 0;
    if (options_.pace) now -= pty_.from_host_ns();  // when the host put them on the line
    for (ssize_t i = 0; i < n; ++i) {
        // Each received byte keeps the line busy for one byte time after it arrived or after the
        // previous byte, whichever is later; with pacing off, bt is 0.
        line_free_ns_ = std::max(now, line_free_ns_) + bt;
        switch (decoder_.feed(buffer[i])) {
        case frame::SerialDecoder::Step::NeedMore:
            break;
        case frame::SerialDecoder::Step::Error:
            decoder_.reset();  // the reader hunts for the next start byte
            break;
        case frame::SerialDecoder::Step::Done: {
            const frame::Frame request = decoder_.frame();
            decoder_.reset();
            const Delivery d = respond(request, false);
            // Paced, the answer starts when the modelled line is free after the last request byte;
            // unpaced, it starts now.
            const int64_t free_at = options_.pace ? line_free_ns_ : now_ns();
            send_pty(d, free_at);
            if (options_.pace) {
                line_free_ns_ = free_at + static_cast<int64_t>(d.bytes.size()) * bt;
            }
            // This runs only after the answer has gone out at the old rate.
            reader_.apply_pending_rate();
            if (d.disconnect_after) {
                // Closing the master drops what the host has not read yet.
                if (!d.bytes.empty()) pause_ms(50);
                reopen_pty();
                // Returning discards any further bytes from this read, which came through the
                // closed pty.
                return;
            }
            break;
        }
        }
    }
}

void Simulator::serve_usb() {
    uint8_t packet[1024];
    // Each recv is one packet; 0 means the peer closed, and any error other than EAGAIN or EINTR
    // also drops the client.
    const ssize_t n = ::recv(usb_.client_fd(), packet, sizeof packet, MSG_DONTWAIT);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) usb_.drop_client();
        return;
    }
    frame::Frame request;
    if (frame::decode_usb(std::span<const uint8_t>(packet, static_cast<std::size_t>(n)), request) != 0) return;
    const Delivery d = respond(request, true);
    if (d.delay_ms) pause_ms(d.delay_ms);
    if (!d.bytes.empty()) (void)::send(usb_.client_fd(), d.bytes.data(), d.bytes.size(), MSG_NOSIGNAL);
    reader_.apply_pending_rate();
    // The client is dropped only after any answer bytes have been sent.
    if (d.disconnect_after) usb_.drop_client();
}

// As serve_usb(), for the TCP side, where packets arrive as a byte stream.
void Simulator::serve_usb_tcp() {
    std::vector<std::vector<uint8_t>> packets;
    // receive() hands over the complete packets read so far and reports whether the connection is
    // still up; the packets are answered in order.
    const bool connected = usb_tcp_.receive(&packets);
    for (const auto& packet : packets) {
        frame::Frame request;
        if (frame::decode_usb(packet, request) != 0) continue;
        const Delivery d = respond(request, true);
        if (d.delay_ms) pause_ms(d.delay_ms);
        if (!d.bytes.empty()) (void)usb_tcp_.send(d.bytes);
        reader_.apply_pending_rate();
        if (d.disconnect_after) {
            usb_tcp_.drop_client();
            // Packets after a disconnect fault in the same batch are not answered.
            return;
        }
    }
    if (!connected) usb_tcp_.drop_client();
}

// Serves until a quit command or a stop signal, and returns 1 only if poll fails with an error
// other than EINTR.
int Simulator::run(int control_fd, std::FILE* out) {
    out_ = out;
    std::string pending;
    bool control_open = control_fd >= 0;
    while (!quit_ && !g_stop_requested) {
        // The poll set is rebuilt on every pass because the pty is reopened and clients come and
        // go; it holds at most six descriptors, and the 200 ms timeout bounds how long a stop
        // signal waits.
        pollfd fds[6];
        int count = 0;
        int control_i = -1, pty_i = -1, listen_i = -1, client_i = -1;
        int tcp_listen_i = -1, tcp_client_i = -1;
        if (control_open) { control_i = count; fds[count++] = {control_fd, POLLIN, 0}; }
        if (pty_.fd() >= 0) { pty_i = count; fds[count++] = {pty_.fd(), POLLIN, 0}; }
        if (usb_.listen_fd() >= 0) { listen_i = count; fds[count++] = {usb_.listen_fd(), POLLIN, 0}; }
        if (usb_.client_fd() >= 0) { client_i = count; fds[count++] = {usb_.client_fd(), POLLIN, 0}; }
        if (usb_tcp_.listen_fd() >= 0) { tcp_listen_i = count; fds[count++] = {usb_tcp_.listen_fd(), POLLIN, 0}; }
        if (usb_tcp_.client_fd() >= 0) { tcp_client_i = count; fds[count++] = {usb_tcp_.client_fd(), POLLIN, 0}; }
        // On EINTR every revents stays 0, so nothing below is served on this pass.
        if (::poll(fds, static_cast<nfds_t>(count), 200) < 0 && errno != EINTR) return 1;

        if (pty_i >= 0 && (fds[pty_i].revents & POLLIN)) serve_pty();
        if (client_i >= 0 && (fds[client_i].revents & (POLLIN | POLLHUP | POLLERR))) serve_usb();
        if (listen_i >= 0 && (fds[listen_i].revents & POLLIN)) usb_.accept();
        if (tcp_client_i >= 0 && (fds[tcp_client_i].revents & (POLLIN | POLLHUP | POLLERR))) serve_usb_tcp();
        if (tcp_listen_i >= 0 && (fds[tcp_listen_i].revents & POLLIN)) usb_tcp_.accept();
        if (control_i >= 0 && (fds[control_i].revents & (POLLIN | POLLHUP))) {
            char buf[4096];
            const ssize_t n = ::read(control_fd, buf, sizeof buf);
            // EOF or an error on the control channel stops reading it; serving goes on unless
            // --exit-on-eof was given.
            if (n <= 0) {
                control_open = false;
                if (options_.exit_on_eof) quit_ = true;  // whoever drove it is gone
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                // Lines may end in CRLF; blank lines get no reply, and every other line gets
                // exactly one reply line.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty()) continue;
                std::fprintf(out, "%s\n", command(line).c_str());
                std::fflush(out);
            }
        }
    }
    return 0;
}

}  // namespace pexan::sim
