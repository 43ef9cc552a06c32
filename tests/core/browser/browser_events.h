#pragma once

#include "browser/web_browser.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

// Records what a control announces, in order: each kind of event on its
// own, and every event as a line of log.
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
                             log << QStringLiteral("complete %1 %2").arg(order.back(), url);
                         });
        QObject::connect(&browser, &TWebBrowserActiveX::NavigateError, &browser,
                         [this, &browser](const TBrowserFrame& frame, const QString& url, int status) {
                             failures.push_back({browser.IsTopLevel(frame), url, status});
                             order.push_back("error");
                             log << QStringLiteral("error %1 %2 %3")
                                        .arg(browser.IsTopLevel(frame) ? "top" : "frame", url)
                                        .arg(status);
                         });
        QObject::connect(&browser, &TWebBrowserActiveX::EngineFailed, &browser, [this](const QString& text) {
            engineFailures.push_back(text);
            order.push_back("engine failed");
            log << "engine failed " + text;
        });
        QObject::connect(&browser, &TWebBrowserActiveX::NewWindow2, &browser, [this] {
            ++newWindows;
            log << QStringLiteral("new window");
        });
        QObject::connect(&browser, &TWebBrowserActiveX::StatusTextChange, &browser, [this](const QString& text) {
            statusTexts.push_back(text);
            log << "status " + text;
        });
        QObject::connect(&browser, &TWebBrowserActiveX::ProgressChange, &browser, [this](int progress, int maximum) {
            lastProgress = {progress, maximum};
            progressEvents.push_back(lastProgress);
            log << QStringLiteral("progress %1/%2").arg(progress).arg(maximum);
        });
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
    std::vector<QString> engineFailures;
    std::vector<QString> order;
    std::vector<QString> statusTexts;
    std::pair<int, int> lastProgress{0, 0};
    std::vector<std::pair<int, int>> progressEvents;
    QStringList log;
    int newWindows = 0;
};
