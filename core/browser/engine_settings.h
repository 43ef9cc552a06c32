#pragma once

#include <QString>
#include <QStringList>

// The engine's own settings that a user may change, applied to the page
// loads that follow. Empty texts leave the engine's defaults. The texts come
// from outside (a dialog, a settings file): each is checked before it is
// used, and one that fails its check is never handed to the engine.
struct TEngineSettings {
    // "scheme://host:port" with scheme http, https, socks4 or socks5.
    QString Proxy;
    // Sent as the User-Agent header and shown to the page's scripts.
    QString UserAgent;
    // Language tags in order of preference, separated by commas ("de-CH, en").
    QString Languages;
    bool JavaScript = true;
    bool Images = true;

    bool operator==(const TEngineSettings&) const = default;
};

// What is wrong with each text, for the user; empty when it is usable.
QString ProxyProblem(const QString& proxy);
QString UserAgentProblem(const QString& userAgent);
QString LanguagesProblem(const QString& languages);

// The settings with every text that fails its check emptied.
TEngineSettings Checked(TEngineSettings settings);

// The engine's command-line flags the settings need: those that take effect
// only when the engine starts (proxy, images). Built from checked texts only.
QStringList EngineLaunchFlags(const TEngineSettings& settings);

// The language tags as one list without blanks ("de-CH,en").
QString AcceptLanguageList(const QString& languages);
