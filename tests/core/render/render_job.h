#pragma once

#include "base/capture_job.h"

#include <QString>

// The job of a capture of address in a size mode (ImageOption), with the
// custom width and height.
inline TCaptureJob RenderJob(const QString& address, int option = 0, int width = 0, int height = 0)
{
    TCaptureJob job;
    job.Address = address;
    job.ImageOption = TCaptureJob::TImageOption(option);
    job.ImageWidth = width;
    job.ImageHeight = height;
    return job;
}
