#pragma once

// The whole program; main() only forwards to it.
int PixcliMain(int argc, char* argv[]);
