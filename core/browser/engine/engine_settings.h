#pragma once

#include <QString>
#include <QStringList>

// The engine's settings that take effect only when it starts, as launch
// flags; what a page is to see goes with each navigation (PageRequest). An
// empty text leaves the engine's default. The texts come from outside (a
// dialog, a settings file): each is checked before it is used, and one that
// fails its check is never handed to the engine.
struct TEngineSettings {
    // "scheme://host:port" with scheme http, https, socks4 or socks5.
    QString Proxy;
    bool Images = true;

    bool operator==(const TEngineSettings&) const = default;
};

// What is wrong with the proxy, for the user; empty when it is usable.
QString ProxyProblem(const QString& proxy);

// Whether a page's own proxy (PageRequest::Proxy) is usable: as the
// engine's, with the scheme http, https or socks5 alone.
bool IsPageProxy(const QString& proxy);

// The settings with every text that fails its check emptied.
TEngineSettings Checked(TEngineSettings settings);

// The engine's command-line flags the settings need. Built from checked
// texts only.
QStringList EngineLaunchFlags(const TEngineSettings& settings);

// The flags of an engine of our own that serves one control alone (a
// window, a run of one page), every page of which draws only the frames it
// is given: with them, the engine's first tab does so too and can be taken
// (the headless shell alone takes the flag; ChromiumProcess).
QStringList SoleEngineLaunchFlags(const TEngineSettings& settings);
