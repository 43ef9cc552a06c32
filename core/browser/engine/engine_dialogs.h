#pragma once

#include <QString>

class DevToolsConnection;

// Answers every JavaScript dialog at once: no dialog may wait for a click
// that never comes, on any page, the ones being closed included (a page may
// ask before it unloads).
class EngineDialogs final {
public:
    explicit EngineDialogs(DevToolsConnection& connection) : connection_(connection) {}

    // True when the event was a dialog opening, now answered.
    bool Answer(const QString& sessionId, const QString& method);

private:
    DevToolsConnection& connection_;
};
