#pragma once

#include <QString>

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

    bool operator==(const PageRequest&) const = default;
};
