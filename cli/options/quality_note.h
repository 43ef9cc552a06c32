#pragma once

#include <QString>

#include "base/capture_job.h"

// The line on standard error when "/q" was given but no file the run writes
// is JPEG or WebP, so the quality goes unused; empty otherwise.
QString QualityNote(const TCaptureJob& job);
