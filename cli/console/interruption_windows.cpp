#include <windows.h>

#include <atomic>

#include "cli/console/interruption.h"

namespace cloakwing::cli {
namespace {

std::atomic<int> g_caught{0};

// Runs on a thread of its own that the system starts for the event. Returning FALSE hands a
// second Ctrl-C to the default handler, which ends the process at once.
BOOL WINAPI note_interruption(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            break;
        default:
            return FALSE;
    }
    int none = 0;
    const bool first = g_caught.compare_exchange_strong(none, static_cast<int>(event) + 1);
    if (event == CTRL_CLOSE_EVENT) {
        // A closed console ends the process as soon as this returns, whatever it returns (and
        // a few seconds later if it never does): wait here while the main thread abandons the
        // file at hand and removes its temporary, then ends the process itself.
        Sleep(INFINITE);
    }
    return first ? TRUE : FALSE;
}

}  // namespace

void catch_interruptions() { SetConsoleCtrlHandler(note_interruption, TRUE); }

int caught_interruption() { return g_caught.load(); }

void end_by_interruption() {
    // What the default handler would have given: "terminated by Ctrl-C".
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace cloakwing::cli
