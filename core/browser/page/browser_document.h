#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/result.h"

// The scroll size of an element of the document.
struct TBrowserElement {
    int scrollWidth = 0;
    int scrollHeight = 0;
};

// The current top-level document as the control measured it when its loading
// stopped. A measurement that failed (the page never yielded, the engine went
// away) holds only its reason (Measuring); its reads find nothing.
class TBrowserDocument {
public:
    static TBrowserDocument Failed(QString reason);
    static TBrowserDocument Measured(std::optional<TBrowserElement> body, std::optional<TBrowserElement> root,
                                     QString readyState, std::optional<QRectF> element = std::nullopt);

    // Whether the document was measured, or why it could not be.
    const Result<void>& Measuring() const { return measuring_; }
    // Null when the document has no body (a frameset or an empty document).
    const TBrowserElement* body() const;
    const TBrowserElement* documentElement() const;
    QString readyState() const;
    // The border box of the element the request asked for, in CSS pixels of
    // the page; null when none was asked for.
    const QRectF* element() const { return element_ ? &*element_ : nullptr; }
    // The document's title as it was measured.
    const QString& title() const { return title_; }
    TBrowserDocument& WithTitle(QString title)
    {
        title_ = std::move(title);
        return *this;
    }
    // What the preparation tells beside the picture (a page that did not
    // settle), each one line for the user.
    const QStringList& notices() const { return notices_; }
    void AddNotice(const QString& notice) { notices_ << notice; }

private:
    Result<void> measuring_;
    std::optional<TBrowserElement> body_;
    std::optional<TBrowserElement> root_;
    QString readyState_;
    std::optional<QRectF> element_;
    QString title_;
    QStringList notices_;
};
