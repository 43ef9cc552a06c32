#pragma once

#include <QString>
#include <QStringList>

// What to load and how to prepare it before the capture: the part of a job
// that the browser control is handed whole when it navigates (Navigate2).
// Each field is read by one step of the page's preparation
// (browser/page_preparation.cpp); a new way of steering the page is a field
// here and a step there.
struct PageRequest {
    // Web address or local HTML file name, as typed.
    QString Address;

    int ImageOption = 0;  // 0 full page, 1 screen resolution, 2 custom size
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
    bool DarkColorScheme = false;      // the page sees prefers-color-scheme: dark
    QStringList ExtraHeaders;          // "Name: value", for the page and its resources
    QStringList Cookies;               // "name=value; name2=value2", for the address's host
    QString CookieFile;                // a Netscape cookies.txt file
    QString Credentials;               // "user:password" for the server's first challenge
    // After load, in this order: styles, the script, the waits.
    QString Style;                     // CSS text, or "@" and a file holding it
    QString Hide;                      // selector list: visibility hidden
    QString Remove;                    // selector list: display none
    QString Script;                    // JavaScript text, or "@" and a file holding it
    QString WaitFor;                   // selector list: until one matching element is visible
    int DelayMs = 0;
    // How long a wait after load (for WaitFor, for the Script's promise) may
    // last when the run has no time limit (TimeoutSeconds 0), in milliseconds.
    int WaitLimitMs = 30000;
    // The picture is this element's border box (its first match), grown by
    // ElementPadding CSS pixels on each side within the page.
    QString Element;
    int ElementPadding = 0;

    bool operator==(const PageRequest&) const = default;
};
