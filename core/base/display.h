#pragma once

// True when the application shows its windows on a display someone can see:
// not Qt's offscreen or minimal platforms, and not before the application
// object exists. Without one, the core works on a virtual screen and the
// programs show no boxes that would wait for a click.
bool GraphicalDisplayReachable();
