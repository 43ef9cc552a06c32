#pragma once

#include <QByteArray>
#include <QString>

// Why a page's own process (its renderer) ended, as one text for the user.
// status is the engine's word for the end (Target.targetCrashed: "crashed",
// "killed", "oom", ...; empty when it was not told) and output what the
// engine wrote to its standard error meanwhile. A renderer that reached the
// engine's memory limit (the script heap's, or an allocation that failed)
// ends "crashed" on Linux, having said so there; one the system killed
// (SIGKILL: the kernel's out-of-memory killer, above all) ends "killed".
QString RendererEndText(const QString& status, const QByteArray& output);

// Whether text is one of RendererEndText's.
bool IsRendererEndText(const QString& text);
