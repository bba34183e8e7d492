#include <csignal>
#include <cstdlib>

#include "cli/console/interruption.h"

namespace cloakwing::cli {
namespace {

volatile std::sig_atomic_t g_caught = 0;

extern "C" void note_interruption(int signal) { g_caught = signal; }

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void catch_interruptions() {
    struct sigaction action {};
    action.sa_handler = note_interruption;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterruptions) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        // Ignored by whoever started us (nohup, a background job of a script): stay so.
        if (before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int caught_interruption() { return g_caught; }

void end_by_interruption() {
    const int signal = g_caught;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the signal was blocked from outside
}

}  // namespace cloakwing::cli
