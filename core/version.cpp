/*
 * Hands out the version text built in through a macro.
 */
#include "version.h"

#include "capture_job.h"

const char* PixVersion() { return PIX_VERSION_STRING; }
