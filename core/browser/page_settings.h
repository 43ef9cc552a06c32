#pragma once

#include <QString>

#include "browser/engine_settings.h"

class DevToolsConnection;

// Puts the settings that the engine takes per page (user agent, languages,
// JavaScript) on a fresh page before it loads anything. engineUserAgent is
// the engine's own user agent, used when only the languages change.
void ApplyPageSettings(DevToolsConnection& connection, const QString& sessionId, const TEngineSettings& settings,
                       const QString& engineUserAgent);

// Whether ApplyPageSettings needs the engine's own user agent.
bool NeedsEngineUserAgent(const TEngineSettings& settings);
