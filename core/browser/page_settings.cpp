/*
 * Sends a page's user agent, languages and JavaScript switch to the engine, each only when the
 * checked settings ask for it. NeedsEngineUserAgent tells beforehand whether ApplyPageSettings
 * depends on the engine's own agent.
 */
#include "browser/page_settings.h"

#include "browser/devtools_connection.h"

bool NeedsEngineUserAgent(const TEngineSettings& settings)
{
    const TEngineSettings checked = Checked(settings);
    return checked.UserAgent.isEmpty() && !checked.Languages.isEmpty();
}

void ApplyPageSettings(DevToolsConnection& connection, const QString& sessionId, const TEngineSettings& settings,
                       const QString& engineUserAgent)
{
    const TEngineSettings checked = Checked(settings);
    const QString userAgent = checked.UserAgent.isEmpty() ? engineUserAgent : checked.UserAgent;
    // The call requires a userAgent, so a change of languages alone repeats the engine's; if that
    // is empty, the languages are not sent either.
    if (!userAgent.isEmpty() && (!checked.UserAgent.isEmpty() || !checked.Languages.isEmpty())) {
        QJsonObject params{{"userAgent", userAgent}};
        if (!checked.Languages.isEmpty())
            params.insert("acceptLanguage", AcceptLanguageList(checked.Languages));
        connection.Call("Emulation.setUserAgentOverride", params, sessionId);
    }
    if (!checked.JavaScript)
        connection.Call("Emulation.setScriptExecutionDisabled", {{"value", true}}, sessionId);
}
