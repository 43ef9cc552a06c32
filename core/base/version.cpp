/*
 * Gives callers the version text of PIX_VERSION_STRING through a function.
 */
#include "base/version.h"

#include "base/capture_job.h"

const char* PixVersion()
{
    return PIX_VERSION_STRING;
}
