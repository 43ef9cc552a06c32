#pragma once

#include <QRect>
#include <QString>

#include <functional>

class PageSession;

// Whether the page holds, in a capture area, content it has not loaded yet:
// an image still loading is drawn as an empty box, and the picture would be
// reported as complete without it. Asked just before the area is drawn.
//
// done runs once with an empty text when nothing is known to be missing
// (also when the page could not be asked: the draw tells of an engine that
// went), or the one line that says what the picture lacks; never once the
// engine's connection itself is gone, whose end is reported on its own.
void CheckUnpainted(const PageSession& session, QRect area, std::function<void(const QString& missing)> done);

// The line for count images of the area that had not loaded.
QString UnpaintedText(int images);
