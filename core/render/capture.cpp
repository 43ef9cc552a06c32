/*
 * Settles at construction, from the job alone, whether its file is written during drawing.
 */
#include "render/capture.h"

#include "output/output_stage.h"

TCapture::TCapture(const TCaptureJob& job_) : job(job_), writesWhileDrawn(WritesPageWhileDrawn(job_))
{
}

TCapture::~TCapture() = default;
