// pexan-sim: a simulated card reader on a pseudo-terminal and a USB socket.
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "simulator.h"
#include "tcp_usb_port.h"

namespace {

// Writes the whole help text to `to`: stdout for --help, which then exits 0, and stderr before
// exiting with status 2 on an unknown option.
void usage(std::FILE* to) {
    std::fputs(
        "usage: pexan-sim [options]\n"
        "A simulated card reader. Prints 'ready pty=PATH usb=PATH' once it serves,\n"
        "then takes control lines on standard input (insert DESC, remove,\n"
        "fault KIND [skip=N] [count=N] [arg=N] [on=CMD], clearfaults, rate N,\n"
        "pace on|off, snapshot, history, linestats, status, quit; CMD is a\n"
        "command byte in hex: the fault then counts only answers to it).\n"
        "Fault kinds: silent, delay, stray, badcheck, undoubled, longlength, noend,\n"
        "wrongend, truncate, longer, shorter, gap (a pause after the header),\n"
        "disconnect (the reader unplugged: the line goes away and the card loses its\n"
        "power), pull (the card pulled).\n"
        "\n"
        "  --pty-link PATH     also make PATH a symlink to the serial side\n"
        "  --no-pty            no serial side\n"
        "  --usb PATH          USB socket path (default /tmp/pexan-sim-PID.sock)\n"
        "  --no-usb            no USB side\n"
        "  --usb-tcp PORT      USB side also on 127.0.0.1:PORT (0: any free port),\n"
        "                      each packet as a 2-byte length, high byte first,\n"
        "                      and its bytes; the ready line adds usbtcp=PORT\n"
        "  --control-tcp PORT  control lines on 127.0.0.1:PORT (0: any free port)\n"
        "                      instead of standard input; the ready line adds\n"
        "                      controltcp=PORT, and serving starts once the\n"
        "                      first connection to it has come\n"
        "  --baud RATE         the reader's line rate (default 9600)\n"
        "  --pace              model the line's byte times at that rate\n"
        "  --uart              as --pace, and take request bytes at that rate too,\n"
        "                      one per byte time, as a UART does\n"
        "  --exit-on-eof       end when standard input closes (for test harnesses)\n"
        "  --card DESC         card in the slot at start\n"
        "  --feed DESC         a card handed in after the previous one is taken out\n"
        "                      (repeatable)\n"
        "  --feed-endless DESC then fresh cards of this kind without end\n"
        "  --swap-during-faults\n"
        "                      the feed's operator may also swap a card the host\n"
        "                      has finished with while a status answer is being\n"
        "                      lost to a fault (the host never sees the slot empty):\n"
        "                      at every other such loss\n"
        "\n"
        "Cards: sle4442[:psc=HEX6][:attempts=N][:locked][:number=HEX16],\n"
        "sle4428[:psc=HEX4][:attempts=N],\n"
        "24c01a 24c02 24c04 24c08 24c16 24c32 24c64, at45d041[:answer=00|ff|alternate]\n",
        to);
}

// Only sets the stop flag, which Simulator::run and accept_control test on each pass, so with
// their 200 ms poll timeouts a SIGTERM or SIGINT ends them within about that time.
void on_signal(int) { pexan::sim::g_stop_requested = 1; }

// A TCP port number, or -1.
int32_t parse_port(const std::string& text) {
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    // The empty check is needed because strtol on an empty string leaves `end` on the terminator;
    // any trailing text fails, so "8080x" gives -1 while "0" gives 0, which asks for any free
    // port.
    if (text.empty() || *end != '\0' || port < 0 || port > 65535) return -1;
    return static_cast<int32_t>(port);
}

// Waits for the first connection to the control port; -1 when stopped first.
int accept_control(int listen_fd) {
    // Polls with a 200 ms timeout instead of blocking in accept, so a stop signal is noticed while
    // nobody has connected; EAGAIN and EINTR from accept4 retry, and any other error gives up.
    while (!pexan::sim::g_stop_requested) {
        pollfd p{listen_fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != EAGAIN && errno != EINTR) return -1;
    }
    return -1;
}

}  // namespace

// Every option is parsed before anything opens; the first bad option ends the program with status
// 2, and a startup failure ends it with status 1.
int main(int argc, char** argv) {
    pexan::sim::Options options;
    int32_t control_port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as this option's value by advancing `i`; an option that needs
        // a value but comes last ends the program with status 2.
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "pexan-sim: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--pty-link") {
            options.pty_link = value("--pty-link");
        } else if (arg == "--no-pty") {
            options.serial = false;
        } else if (arg == "--usb") {
            options.usb_path = value("--usb");
        } else if (arg == "--no-usb") {
            options.usb = false;
        } else if (arg == "--usb-tcp" || arg == "--control-tcp") {
            const int32_t port = parse_port(value(arg.c_str()));
            if (port < 0) {
                std::fprintf(stderr, "pexan-sim: bad port for %s\n", arg.c_str());
                return 2;
            }
            (arg == "--usb-tcp" ? options.usb_tcp_port : control_port) = port;
        } else if (arg == "--baud") {
            // atoi gives 0 for text with no leading digits, so a non-numeric rate is rejected by
            // the check below.
            options.rate = std::atoi(value("--baud").c_str());
            if (options.rate <= 0) {
                std::fprintf(stderr, "pexan-sim: bad rate\n");
                return 2;
            }
        } else if (arg == "--exit-on-eof") {
            options.exit_on_eof = true;
        } else if (arg == "--pace") {
            options.pace = true;
        } else if (arg == "--uart") {
            options.pace = options.uart = true;
        } else if (arg == "--card") {
            options.card = value("--card");
        } else if (arg == "--feed") {
            options.feed.push_back(value("--feed"));
        } else if (arg == "--feed-endless") {
            options.endless = value("--feed-endless");
        } else if (arg == "--swap-during-faults") {
            options.swap_during_faults = true;
        } else {
            std::fprintf(stderr, "pexan-sim: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    // Installed before start() so that a stop during startup or serving is caught; sa_flags stays
    // zero, so without SA_RESTART a signal interrupts poll with EINTR, which the loops tolerate.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A peer that closes a socket or pipe then makes writes fail instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    pexan::sim::Simulator sim;
    std::string error;
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "pexan-sim: %s\n", error.c_str());
        return 1;
    }
    // Read after start() so the pty path and bound ports are known; the line is printed only once
    // every side is listening, the control port included, and it is flushed so a harness reading a
    // pipe sees it at once.
    std::string ready = sim.ready_line();
    int control_listen = -1;
    if (control_port >= 0) {
        uint16_t bound = 0;
        control_listen = pexan::sim::listen_loopback_tcp(static_cast<uint16_t>(control_port), &bound, &error);
        if (control_listen < 0) {
            std::fprintf(stderr, "pexan-sim: %s\n", error.c_str());
            return 1;
        }
        ready += " controltcp=" + std::to_string(bound);
    }
    std::printf("%s\n", ready.c_str());
    std::fflush(stdout);
    // Without a control port, control lines come from file descriptor 0 and replies go to stdout.
    if (control_listen < 0) return sim.run(0, stdout);

    // A host that runs elsewhere (under Wine) drives the simulator through
    // one TCP connection: control lines in, replies and events out.
    const int control = accept_control(control_listen);
    ::close(control_listen);
    // Stopped before anyone connected: the program ends with status 0 without serving.
    if (control < 0) return 0;
    // The duplicate lets fclose release the FILE without closing `control`, which run() reads
    // until it returns.
    std::FILE* replies = ::fdopen(::dup(control), "w");
    if (!replies) return 1;
    const int rc = sim.run(control, replies);
    std::fclose(replies);
    ::close(control);
    return rc;
}
