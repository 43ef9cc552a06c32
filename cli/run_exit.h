#pragma once

// Ends Pixcli once a run is over: every engine process is gone (waited for
// with a deadline), standard output and error are flushed, and the program
// leaves at once with code, without tearing down what the operating system
// frees anyway (Qt's font database, fontconfig, the application object).
// Sanitizer builds return code instead and take the full teardown, so that
// their leak checks still run.
int LeaveRun(int code);
