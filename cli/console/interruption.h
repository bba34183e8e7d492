#pragma once
// Ctrl-C while files are being written. Dying at once would leave a hidden temporary file
// and maybe a half-made output folder behind, so the first SIGINT, SIGTERM or SIGHUP is only
// noted: the file at hand is abandoned through the core's progress callback, the mess is
// cleaned up, and then the signal is raised again to end the process as it would have.
// A second signal ends it at once.

namespace cloakwing::cli {

void catch_interruptions();

// The signal caught since catch_interruptions, or 0.
int caught_interruption();

// Ends the process by the caught signal, with its default effect.
[[noreturn]] void end_by_interruption();

}  // namespace cloakwing::cli
