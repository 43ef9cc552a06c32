#pragma once

#include "browser/browser_document.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChromiumProcess;
class DevToolsConnection;
class QJsonObject;
struct DevToolsReply;

// Names the frame an event concerns. The top-level test compares it with the
// control's own main frame (IsTopLevel).
struct TBrowserFrame {
    QString Id;
};

// The browser control: a headless Chromium with its own temporary profile,
// started on the first navigation and kept for every later one. It offers
// the operations and events a page renderer needs; how the engine is spoken
// to stays inside this folder.
//
// Events arrive from the Qt event loop. While the control measures a
// finished document or draws, later events are held back and delivered
// afterwards, in their order, so a handler always runs to its end first.
class TWebBrowserActiveX final : public QObject {
    Q_OBJECT
public:
    // Called once a draw has ended: an empty text on success, otherwise why
    // the picture could not be made.
    using DrawCompletion = std::function<void(const QString& error)>;

    explicit TWebBrowserActiveX(QObject* parent = nullptr);
    ~TWebBrowserActiveX() override;

    // The engine never shows dialogs of its own: JavaScript dialogs are
    // answered at once whatever Silent says; the property is kept for callers.
    bool Silent() const { return silent_; }
    void SetSilent(bool silent) { silent_ = silent; }
    bool Resizable() const { return resizable_; }
    void SetResizable(bool resizable) { resizable_ = resizable; }

    // Starts loading address (typed as a user would; see NavigationAddress)
    // and returns at once; the outcome arrives as events. Raises
    // CaptureError when the engine cannot be started, naming the Debian
    // package to install when no engine is installed.
    void Navigate2(const QString& address);
    void Stop();

    // The current top-level document, measured when its loading stopped;
    // null before the first completion of a navigation.
    const TBrowserDocument* Document() const;

    // The control's size: the page is laid out at this width, and at this
    // height up to the primary screen's height (what lies below is drawn
    // beyond the viewport, so the page sees a screen-high window).
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    bool IsTopLevel(const TBrowserFrame& frame) const;

    // Paints the page at the control's full size into target (from 0, 0,
    // clipped to target); done runs once the picture is complete or has
    // failed. One draw at a time.
    void Draw(QImage& target, DrawCompletion done);

    // Asks the hosting window for the engine's options dialog; never fails.
    void Exec();

    // Where the engine is looked for, in order (tests point it elsewhere).
    void SetEngineCandidates(const QStringList& candidates) { candidates_ = candidates; }
    // The running engine's process id (also its process group), or -1.
    qint64 EngineProcessId() const;
    // The running engine's program, empty when none runs.
    QString EngineProgram() const;

signals:
    void DocumentComplete(const TBrowserFrame& pDisp, const QString& URL);
    void NavigateError(const TBrowserFrame& pDisp, const QString& URL, int StatusCode);
    // The engine itself failed while a page loaded (it ended, its page
    // process crashed, it stopped answering): no fault of the page. The
    // text names the engine and the address.
    void EngineFailed(const QString& Text);
    void NewWindow2();
    void StatusTextChange(const QString& Text);
    void ProgressChange(int Progress, int ProgressMax);
    void OptionsDialogRequested();

private:
    enum class EngineState { None, Starting, Ready, Gone };
    struct RequestInfo {
        QString url;
        QString frameId;
        bool isDocument = false;
    };
    struct DrawJob {
        QImage* target = nullptr;
        DrawCompletion done;
        std::vector<QRect> tiles;
        int viewportWidth = 0;
        int viewportHeight = 0;
        int serial = 0;
    };

    void StartEngine();
    void RetireEngine();
    void EngineLost(const QString& reason);
    static QString EngineEndedText();
    // "<why> while <doing> "<url>"."
    static QString EngineFailureText(const QString& why, const QString& doing, const QString& url);
    void OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params);
    void OnAttached(const QJsonObject& params);
    void SetUpMainSession(bool waitingForDebugger);
    void OnPageEvent(const QString& method, const QJsonObject& params);
    void SendNavigate();
    void ApplyViewport();
    QSize ViewportSize() const;
    void ReportFailure(const QString& frameId, const QString& url, int statusCode);
    void BeginTopLevelCompletion(const QString& url);
    void RequestTile(size_t index);
    void PlaceTileFromReply(size_t index, const DevToolsReply& reply);
    void FinishDraw(const QString& error);
    void Deliver(std::function<void()> event);
    void DeliverFirst(std::function<void()> event);
    void FlushEvents();
    void Progress();

    bool silent_ = false;
    bool resizable_ = false;
    int width_ = 5;
    int height_ = 5;
    QStringList candidates_;

    std::unique_ptr<DevToolsConnection> connection_;
    std::unique_ptr<ChromiumProcess> process_;
    std::vector<std::pair<std::unique_ptr<DevToolsConnection>, std::unique_ptr<ChromiumProcess>>> retired_;
    EngineState state_ = EngineState::None;
    QString mainTargetId_;
    QString mainSession_;
    QString mainFrameId_;

    std::optional<QString> pendingAddress_;
    QString currentUrl_;
    bool loading_ = false;
    bool mainFailed_ = false;
    std::optional<TBrowserDocument> document_;
    std::map<QString, QString> frameUrls_;
    std::map<QString, RequestInfo> requests_;
    int requestsSeen_ = 0;
    int requestsDone_ = 0;

    std::optional<DrawJob> draw_;
    int drawSerial_ = 0;
    int gate_ = 0;
    bool flushing_ = false;
    std::deque<std::function<void()>> events_;
};
