#pragma once

#include <QDateTime>

#include "base/capture_job.h"
#include "base/page_bitmap.h"

// Writes `now`, formatted with the job's StampFormat, across the bitmap at
// the job's StampPosition (0 bottom, 1 middle, 2 top), with no background.
void DrawDateStamp(PageBitmap& bitmap, const TCaptureJob& job, const QDateTime& now, int logicalDpiY);

// The top edge of the stamp text for a picture `height` rows high.
int DateStampTop(int position, int height, int textHeight);
