#pragma once

#include "browser/web_browser.h"

#include <QObject>
#include <QString>

#include <vector>

// Records what a control announces, in order.
struct BrowserEvents {
    struct Completion {
        bool topLevel = false;
        QString url;
    };
    struct Failure {
        bool topLevel = false;
        QString url;
        int status = 0;
    };

    explicit BrowserEvents(TWebBrowserActiveX& browser)
    {
        QObject::connect(&browser, &TWebBrowserActiveX::DocumentComplete, &browser,
                         [this, &browser](const TBrowserFrame& frame, const QString& url) {
                             completions.push_back({browser.IsTopLevel(frame), url});
                             order.push_back(browser.IsTopLevel(frame) ? "top" : "frame");
                         });
        QObject::connect(&browser, &TWebBrowserActiveX::NavigateError, &browser,
                         [this, &browser](const TBrowserFrame& frame, const QString& url, int status) {
                             failures.push_back({browser.IsTopLevel(frame), url, status});
                             order.push_back("error");
                         });
        QObject::connect(&browser, &TWebBrowserActiveX::NewWindow2, &browser, [this] { ++newWindows; });
        QObject::connect(&browser, &TWebBrowserActiveX::StatusTextChange, &browser,
                         [this](const QString& text) { statusTexts.push_back(text); });
        QObject::connect(&browser, &TWebBrowserActiveX::ProgressChange, &browser,
                         [this](int progress, int maximum) { lastProgress = {progress, maximum}; });
    }

    int TopLevelCompletions() const
    {
        int count = 0;
        for (const Completion& completion : completions)
            count += completion.topLevel ? 1 : 0;
        return count;
    }

    std::vector<Completion> completions;
    std::vector<Failure> failures;
    std::vector<QString> order;
    std::vector<QString> statusTexts;
    std::pair<int, int> lastProgress{0, 0};
    int newWindows = 0;
};
