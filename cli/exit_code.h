#pragma once

// Pixcli's exit codes, so scripts can tell success from failure.
enum PixcliExitCode : int {
    kExitCaptured = 0,  // the page was captured and every requested output made
    kExitRunFailed = 1,  // message image, failure box, failed size check, time limit
    kExitUnusableCommandLine = 2,  // usage text or a failed option check
    // Every requested output made, but part of the capture area could not
    // be painted (content the page had not loaded when it was drawn).
    kExitIncomplete = 3,
};

// A run ended by a signal, as shells report a program a signal ended.
inline int ExitCodeOfSignal(int signal)
{
    return 128 + signal;
}
