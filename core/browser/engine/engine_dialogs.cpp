/*
 * Accepts a JavaScript dialog in the session that reported it; other events are left to the
 * caller.
 */
#include "browser/engine/engine_dialogs.h"

#include "browser/devtools/devtools_connection.h"

bool EngineDialogs::Answer(const QString& sessionId, const QString& method)
{
    if (method != QLatin1String("Page.javascriptDialogOpening"))
        return false;
    connection_.Call("Page.handleJavaScriptDialog", {{"accept", true}}, sessionId);
    return true;
}
