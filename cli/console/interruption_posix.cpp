#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <iterator>

#include "cli/console/interruption.h"

namespace cloakwing::cli {
namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_caught = 0;
// Which of kInterruptions are ours to catch: those ignored from outside stay ignored.
volatile std::sig_atomic_t g_taken[std::size(kInterruptions)] = {};

void set_default(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

extern "C" void note_interruption(int signal) {
    g_caught = signal;
    // Whichever comes next, Ctrl-C again or a kill, is someone who will not wait for the
    // cleaning up: it takes its default effect. Held back until this returns.
    for (std::size_t i = 0; i < std::size(kInterruptions); ++i) {
        if (g_taken[i] != 0) set_default(kInterruptions[i]);
    }
}

}  // namespace

void catch_interruptions() {
    struct sigaction action {};
    action.sa_handler = note_interruption;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterruptions) sigaddset(&action.sa_mask, signal);
    // All of them known before the first can arrive, so that it resets every other one.
    for (std::size_t i = 0; i < std::size(kInterruptions); ++i) {
        struct sigaction before {};
        sigaction(kInterruptions[i], nullptr, &before);
        // Ignored by whoever started us (nohup, a background job of a script): stay so.
        g_taken[i] = before.sa_handler == SIG_IGN ? 0 : 1;
    }
    for (std::size_t i = 0; i < std::size(kInterruptions); ++i) {
        if (g_taken[i] != 0) sigaction(kInterruptions[i], &action, nullptr);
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
