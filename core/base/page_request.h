#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What to load and how to prepare it before the capture: the part of a job
// that the browser control is handed whole when it navigates (Navigate2).
// Each field is read by one step of the page's preparation
// (browser/page_preparation.cpp); a new way of steering the page is a field
// here and a step there.
struct PageRequest {
    // Web address or local HTML file name, as typed.
    QString Address;

    // The capture size: the whole page, the primary screen, or ImageWidth x
    // ImageHeight. The values are those the settings store keeps.
    enum class TImageOption { FullPage = 0, ScreenResolution = 1, Custom = 2 };
    TImageOption ImageOption = TImageOption::FullPage;
    int ImageWidth = 0;
    int ImageHeight = 0;

    // The time limit of the whole run; 0: no limit.
    int TimeoutSeconds = 0;

    // How the page sees the engine. Empty texts leave the engine's own; a
    // text that fails its check (browser/page_settings.h) is never used.
    QString UserAgent;
    QString Languages;  // language tags in order of preference ("de-CH, en")
    bool JavaScript = true;

    // Device pixels per CSS pixel of the page's viewport and picture.
    double DeviceScale = 1.0;

    // Steering the page. Each is left out of the preparation while it has
    // its default, so a request without any loads and draws as it always did.
    bool DarkColorScheme = false;  // the page sees prefers-color-scheme: dark
    // How the page is seen: a device of the device table (by name; its
    // viewport, scale, touch and user agent), the media type ("print",
    // "screen"), reduced motion, an IANA time zone.
    QString Device;
    QString MediaType;
    bool ReducedMotion = false;
    QString TimeZone;
    // Each in a browser context of the page's own: certificate errors
    // ignored, and a proxy its requests go through ("http://", "https://" or
    // "socks5://HOST:PORT", never with credentials).
    bool IgnoreCertificateErrors = false;
    QString Proxy;
    // No default white behind the page: where the page has no background of
    // its own, the picture is transparent (a true-colour picture holds it).
    bool TransparentBackground = false;
    // Read once, where the request is made: extra headers for the page and
    // its resources, cookies for the address's host (each a name and its
    // value), the user and password for the server's first challenge.
    QList<QPair<QString, QString>> ExtraHeaders;
    QList<QPair<QString, QString>> Cookies;
    QString CookieFile;  // a Netscape cookies.txt file, read as the page loads
    std::optional<QPair<QString, QString>> Credentials;
    // After load, in this order: styles, the script, the waits.
    QString Style;  // CSS text, or "@" and a file holding it
    QString Hide;  // selector list: visibility hidden
    QString Remove;  // selector list: display none
    QString Script;  // JavaScript text, or "@" and a file holding it
    QString WaitFor;  // selector list: until one matching element is visible
    int DelayMs = 0;
    // Motion stopped after load: animations and transitions at their end,
    // no caret, videos at their first frame, requestAnimationFrame paused.
    bool Still = false;
    // Before the capture, until the page is still, or 10 seconds at most.
    bool Settle = false;
    // Requests failed before they are sent: by URL ("*" wildcards), and by
    // the engine's resource type ("Image", "Font", "Media", "Script").
    QStringList BlockedUrls;
    QStringList BlockedTypes;
    // How long a wait after load (for WaitFor, for the Script's promise) may
    // last when the run has no time limit (TimeoutSeconds 0), in milliseconds.
    int WaitLimitMs = 30000;
    // The picture is this element's border box (its first match), grown by
    // ElementPadding CSS pixels on each side within the page.
    QString Element;
    int ElementPadding = 0;

    bool operator==(const PageRequest&) const = default;
};
