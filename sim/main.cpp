// pexan-sim: a simulated card reader on a pseudo-terminal and a USB socket.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simulator.h"

namespace {

void usage(std::FILE* to) {
    std::fputs(
        "usage: pexan-sim [options]\n"
        "A simulated card reader. Prints 'ready pty=PATH usb=PATH' once it serves,\n"
        "then takes control lines on standard input (insert DESC, remove,\n"
        "fault KIND [skip=N] [count=N] [arg=N], clearfaults, rate N, pace on|off,\n"
        "snapshot, history, status, quit).\n"
        "\n"
        "  --pty-link PATH     also make PATH a symlink to the serial side\n"
        "  --no-pty            no serial side\n"
        "  --usb PATH          USB socket path (default /tmp/pexan-sim-PID.sock)\n"
        "  --no-usb            no USB side\n"
        "  --baud RATE         the reader's line rate (default 9600)\n"
        "  --pace              model the line's byte times at that rate\n"
        "  --card DESC         card in the slot at start\n"
        "  --feed DESC         a card handed in after the previous one is taken out\n"
        "                      (repeatable)\n"
        "  --feed-endless DESC then fresh cards of this kind without end\n"
        "\n"
        "Cards: sle4442[:psc=HEX6][:attempts=N][:locked], sle4428[:psc=HEX4][:attempts=N],\n"
        "24c01a 24c02 24c04 24c08 24c16 24c32 24c64, at45d041[:answer=00|ff|alternate]\n",
        to);
}

void on_signal(int) { pexan::sim::g_stop_requested = 1; }

}  // namespace

int main(int argc, char** argv) {
    pexan::sim::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        } else if (arg == "--baud") {
            options.rate = std::atoi(value("--baud").c_str());
            if (options.rate <= 0) {
                std::fprintf(stderr, "pexan-sim: bad rate\n");
                return 2;
            }
        } else if (arg == "--pace") {
            options.pace = true;
        } else if (arg == "--card") {
            options.card = value("--card");
        } else if (arg == "--feed") {
            options.feed.push_back(value("--feed"));
        } else if (arg == "--feed-endless") {
            options.endless = value("--feed-endless");
        } else {
            std::fprintf(stderr, "pexan-sim: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    pexan::sim::Simulator sim;
    std::string error;
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "pexan-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", sim.ready_line().c_str());
    std::fflush(stdout);
    return sim.run(0, stdout);
}
