#pragma once

#include "browser/engine/browser_engine.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <set>

// The pages of one control on an engine. Every navigation gets a page that
// has shown nothing before: a fresh page is made ahead, and taking it for a
// navigation closes the page before it, with whatever that page still had
// running (loads, timers, dialogs). Only the current page's events are
// passed on.
//
// With OwnContexts, every page is made in a browser context of its own that
// goes with the page, so no cookie, storage or cache of one page is ever
// seen by the next, nor by the pages of any other tab on the same engine.
// In the engine's default context, the engine's own first tab serves the
// first page. A page that asks for a context of its own (WantOwnContext)
// gets one made for it alone, in either way.

class EngineTab final : public QObject, private EngineSessionListener {
    Q_OBJECT
public:
    enum class Contexts { Default, OwnContexts };

    EngineTab(std::shared_ptr<BrowserEngine> engine, Contexts contexts, QObject* parent = nullptr);
    // Closes the tab's pages and disposes of its contexts, without waiting.
    ~EngineTab() override;

    BrowserEngine& Engine() { return *engine_; }
    const std::shared_ptr<BrowserEngine>& SharedEngine() const { return engine_; }

    // The page the next navigation uses, once one is set up.
    bool HasFreshPage() const { return fresh_.has_value(); }
    // Makes a fresh page unless one exists or is on its way; FreshPageReady
    // follows.
    void PrepareFreshPage();
    // The next page taken is made in a browser context of its own with these
    // options (nullopt: the tab's own way). A fresh page made otherwise is
    // closed and another one made (FreshPageReady follows); the wish lasts
    // until a page is taken.
    void WantOwnContext(const std::optional<ContextOptions>& options);
    // Takes the fresh page for a navigation: it becomes the current page.
    // The page before it is no longer the tab's (its events are not passed
    // on); CloseLeavingPage closes it, which the caller does once the new
    // page's settings are answered and before its navigation: the engine
    // answers a page's new size only once a page closed before has gone
    // (about 10 ms), and the new page waited for that.
    PageTarget TakeFreshPage();
    void CloseLeavingPage();
    // Closes the current page now, with whatever it still has running (call
    // after PrepareFreshPage, so that the engine is never left without one).
    void CloseCurrentPage();
    // The page taken last, or null.
    const PageTarget* CurrentPage() const { return current_ ? &*current_ : nullptr; }
    // The page made ahead for the next navigation, or null.
    const PageTarget* FreshPage() const { return fresh_ ? &*fresh_ : nullptr; }

signals:
    void FreshPageReady();
    void PageEvent(const QString& method, const QJsonObject& params);
    // The engine or one of the tab's pages went away; reported once.
    void Lost(const QString& reason);

private:
    // EngineSessionListener
    void SessionEvent(const QString& sessionId, const QString& method, const QJsonObject& params) override;
    void SessionDetached(const QString& sessionId) override;
    void SessionCrashed(const QString& sessionId, const QString& status) override;

    void PageMade(const PageTarget* page, const QString& error);
    void Lose(const QString& reason);
    void ClosePage(const PageTarget& page);

    std::shared_ptr<BrowserEngine> engine_;
    Contexts contexts_;
    bool lost_ = false;
    // A page's process ended: the engine's word for how follows on the
    // browser's session, waited for this long at most.
    QTimer crashWait_;
    bool preparing_ = false;
    // Contexts made for the tab and not yet disposed of.
    std::set<QString> contextIds_;
    std::optional<PageTarget> fresh_;
    std::optional<PageTarget> current_;
    // The page before the current one, until CloseLeavingPage.
    std::optional<PageTarget> leaving_;
    // The context the next page is to have, the one the page on its way was
    // asked with, and the fresh page's.
    std::optional<ContextOptions> wish_;
    std::optional<ContextOptions> makingWith_;
    std::optional<ContextOptions> freshWith_;
    // A fresh page of another context, closed once the one replacing it is
    // there: the engine is never left without a page.
    std::optional<PageTarget> replaced_;
};
