#pragma once

#include "browser/browser_control.h"
#include "browser/engine/engine_settings.h"
#include "browser/page/held_events.h"
#include "browser/page/navigation.h"
#include "browser/prepare/page_steering.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BrowserEngine;
class PausedRequests;
class ReadableWait;
class EngineSource;
class EngineTab;
class TiledDraw;

// The browser control: a headless Chromium with its own temporary profile,
// started by Prestart or by the first navigation and kept for every later
// one; if it has died in between, the next navigation starts a new one. How
// the engine is spoken to stays inside this folder.
//
// Events arrive from the Qt event loop. While the control measures a
// finished document or draws, later events are held back and delivered
// afterwards, in their order, so a handler always runs to its end first.
// Each navigation starts on a page of its own, and a new navigation drops
// everything the previous one still had coming: replies, events, a
// measurement, a draw.
class TWebBrowserActiveX final : public TBrowserControl, private Navigation::Listener {
    Q_OBJECT
public:
    explicit TWebBrowserActiveX(QObject* parent = nullptr);
    // The engine is ended without waiting for it (EngineReaper).
    ~TWebBrowserActiveX() override;

    // Starts the engine now, if none runs, and returns at once: a window
    // that lives through many captures finds it ready. An engine that cannot
    // be started is reported by the next Navigate2.
    void Prestart();
    // Between navigations: makes the next navigation's page now, on the
    // running engine, so that the navigation goes at once. An engine of our
    // own whose launch settings have changed gives way now to one that takes
    // them, its first page made as it starts. A lost engine is left alone:
    // the next navigation replaces it.
    void PrepareNextPage();
    // After Navigate2: the next navigation's page is made as soon as this
    // one's first tile has been asked for, while the engine draws it (a
    // screen's drawing leaves a core free), on the running engine only.
    void PrepareNextPageWhileDrawn() { nextPageWhileDrawn_ = true; }
    // A page made ahead waits for the next navigation.
    bool HasNextPage() const;

    // Loads the request's address (typed as a user would; see
    // NavigationAddress) on a fresh page prepared as the request asks
    // (page_preparation.h). Raises CaptureError when the engine cannot be
    // started, naming the Debian package to install when no engine is
    // installed, or when a file the request names cannot be read.
    void Navigate2(const PageRequest& request) override;
    void Stop() override;

    const TBrowserDocument* Document() const override;

    // What happened to the page, for scripts: its title (once measured), its
    // address after redirects and the top document's HTTP status (0: none).
    struct PageFacts {
        QString title;
        QString finalAddress;
        int status = 0;
    };
    PageFacts Facts() const;

    // The control's size: the page is laid out at this width, and at this
    // height up to the primary screen's height (what lies below is drawn
    // beyond the viewport, so the page sees a screen-high window).
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetSize(int width, int height) override;

    bool IsTopLevel(const TBrowserFrame& frame) const override;

    void DrawArea(QImage& target, QRect area, DrawCompletion done) override;
    QString LastDrawGaps() const override { return drawGaps_; }
    TEventHold HoldEvents() override;

    // Asks the hosting window for the engine's options dialog; never fails.
    void Exec();

    // Whether the running engine reads selectors as a CSS selector list, the
    // way a capture's preparation asks it. done is told once, from the event
    // loop: Unknown when no engine runs or it did not answer within
    // deadlineMs.
    enum class SelectorVerdict { Valid, Invalid, Unknown };
    void CheckSelectors(const QString& selectors, int deadlineMs, std::function<void(SelectorVerdict)> done);

    // The engine's launch settings for the page loads that follow: a new
    // engine takes them at the next navigation.
    void SetEngineSettings(const TEngineSettings& settings) { settings_ = settings; }
    const TEngineSettings& EngineSettings() const { return settings_; }
    // The running engine's name and version as it tells them
    // ("HeadlessChrome/120.0.6099.224"); empty until it has told them.
    QString EngineVersion() const { return engineVersion_; }

    // Takes every later engine from source, which other controls may share:
    // each page in a browser context of its own, disposed of with the page,
    // so that nothing one page keeps (cookies, storage, cache) is seen by
    // another. An engine lost meanwhile is replaced as the source does it;
    // one it cannot replace makes Navigate2 raise CaptureError. A remote
    // engine cannot open a local file: Navigate2 refuses one with
    // CaptureError.
    void UseEngineSource(std::shared_ptr<EngineSource> source);
    // Runs every later navigation on engine alone (EngineSource::Given).
    void UseEngine(std::shared_ptr<BrowserEngine> engine);

    // Where the control's own engine is looked for, in order (tests point
    // it elsewhere).
    void SetEngineCandidates(const QStringList& candidates);
    // The running engine's process id (also its process group), or -1.
    qint64 EngineProcessId() const;
    // The running engine's program, empty when none runs.
    QString EngineProgram() const;

signals:
    void OptionsDialogRequested();
    void EngineVersionKnown();

private:
    // Navigation::Listener
    void NavigationFailed(const QString& frameId, const QString& url, int statusCode) override;
    void FrameLoaded(const QString& frameId, const QString& url) override;
    void PageLoaded(const QString& url) override;
    void ProgressChanged(int progress, int progressMax) override;
    void WindowOpened() override;

    void StartEngine();
    void AskEngineVersion();
    void RetireEngine();
    void EngineLost(const QString& reason);
    // "<reason> while <doing> "<address>".", the reason being that the
    // engine ended whenever it has.
    QString EngineFailureText(const QString& reason, const QString& doing) const;
    void SendWhenPageReady();
    void OnPageEvent(const QString& method, const QJsonObject& params);
    void NavigatedAway();
    void SteeringFilesReady();
    QSize ViewportSize() const;
    void ApplyViewport();
    void FinishDraw(const Result<void>& drawn);
    void Deliver(std::function<void()> event);

    int width_ = 5;
    int height_ = 5;

    // Where the engine comes from: the control's own source, or one shared
    // with other controls (UseEngineSource).
    std::shared_ptr<EngineSource> source_;
    bool sharedSource_ = false;
    std::shared_ptr<BrowserEngine> engine_;
    std::unique_ptr<EngineTab> tab_;
    // Tabs and engines given up from inside their own signals, released on
    // the next turn of the event loop (or with the control).
    std::vector<std::unique_ptr<EngineTab>> retiredTabs_;
    std::vector<std::shared_ptr<BrowserEngine>> retired_;

    // The request of the latest navigation, and what its steering amounts to.
    PageRequest request_;
    PageSteering steering_;
    // The files of the steering that have nothing to read yet (a FIFO
    // nobody writes): waited for before steering_ is read and the page sent.
    std::unique_ptr<ReadableWait> steeringFiles_;
    std::unique_ptr<PausedRequests> challenge_;
    // The fresh page is being prepared for the latest navigation.
    bool preparing_ = false;
    std::shared_ptr<Navigation> load_;
    std::optional<TBrowserDocument> document_;
    int measuring_ = 0;
    std::shared_ptr<TiledDraw> draw_;
    // The next page is to be made once this navigation's first tile is asked for.
    bool nextPageWhileDrawn_ = false;
    DrawCompletion drawDone_;
    QString drawGaps_;
    HeldEvents events_;
    // Counts the navigations, so that a hold taken in an earlier one, whose
    // holds were cleared with its events, is not released twice.
    int navigations_ = 0;

    TEngineSettings settings_;
    QStringList engineFlags_;  // the flags the running engine started with
    QString engineVersion_;
    QString engineUserAgent_;
    bool versionKnown_ = false;
};
