#pragma once

#include <QString>

// The scripts that stop a page's motion and tell whether it is still, each an
// expression for Runtime.evaluate.

// Run in the page's own world: CSS animations and transitions jump to their
// end (those without an end are cancelled), also those that start later; the
// caret is hidden; videos pause at their first frame; requestAnimationFrame
// no longer calls back.
QString StopMotionExpression();

// Run in a world of its own, which the page's scripts cannot disturb: a
// promise of true once web fonts are loaded and two animation frames in a
// row changed nothing (no mutation, no running animation), or of false after
// limitMs.
QString StillnessExpression(int limitMs);
