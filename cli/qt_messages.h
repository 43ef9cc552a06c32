#pragma once

// Pixcli's standard error carries its own messages, which scripts read. Qt's
// debug, informational and warning chatter (a missing runtime folder, a
// display that does not answer) is dropped; critical and fatal messages
// still go through.
void KeepQtChatterOffTheTerminal();
