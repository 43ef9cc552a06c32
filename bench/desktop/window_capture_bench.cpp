// Times captures in Pixelpress's window against Pixcli's whole run of the
// same pages: the first capture after a window opens (its engine starting as
// the window is shown) and the following captures in the same window, whose
// engine is running.
//
// Usage: window_capture_bench PIXCLI RUNS URL...
// Runs on Qt's offscreen platform, where windows and their boxes work
// without a display; Pixcli uses the same virtual screen.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "frontend/application.h"
#include "main_form.h"
#include "wait_until.h"

namespace {

constexpr int kDeadlineMs = 120000;
constexpr int kFollowingPerWindow = 3;

// Notes when a message box is shown, what it says, and answers it.
class BoxWatcher final : public QObject {
public:
    std::optional<qint64> shownAt;
    QString caption;
    QString text;
    QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show && !shownAt) {
            shownAt = clock->elapsed();
            caption = box->windowTitle();
            text = box->text();
            QTimer::singleShot(0, box, [box] { box->accept(); });
        }
        return false;
    }
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One capture in the window: from "Save Image" to the success message, which
// the window shows once the file has been written. Milliseconds, or nothing
// when the capture did not succeed.
std::optional<double> Capture(TPixelpressMainForm& form, BoxWatcher& watcher, QElapsedTimer& clock, const QString& url,
                              const QString& file)
{
    form.findChild<QComboBox*>(QStringLiteral("ComboBoxAddress"))->setEditText(url);
    form.findChild<QCheckBox*>(QStringLiteral("CheckBoxSave"))->setChecked(true);
    form.findChild<QLineEdit*>(QStringLiteral("EditFile"))->setText(file);
    watcher.shownAt.reset();
    const qint64 start = clock.elapsed();
    form.findChild<QAbstractButton*>(QStringLiteral("ButtonLoad"))->click();
    // Back to idle before the next one starts. The wait sleeps between
    // events: a busy loop here would take a core from the engine being timed.
    WaitUntil([&] { return watcher.shownAt && !form.Busy(); }, kDeadlineMs);
    if (!watcher.shownAt || watcher.caption != QLatin1String("Information")) {
        std::fprintf(stderr, "capture of %s failed: %s %s\n", qPrintable(url), qPrintable(watcher.caption),
                     qPrintable(watcher.text));
        return std::nullopt;
    }
    return double(*watcher.shownAt - start);
}

std::optional<double> PixcliRun(const QString& pixcli, const QString& url, const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(pixcli, {QStringLiteral("/u=") + url, QStringLiteral("/i=") + file});
    if (!process.waitForFinished(kDeadlineMs) || process.exitCode() != 0) {
        std::fprintf(stderr, "Pixcli failed on %s: %s\n", qPrintable(url), process.readAllStandardError().constData());
        return std::nullopt;
    }
    return double(clock.elapsed());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PIXCLI RUNS URL...\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixelpress"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString pixcli = QString::fromLocal8Bit(argv[1]);
    const int runs = std::max(1, QByteArray(argv[2]).toInt());
    QTemporaryDir work;

    QElapsedTimer clock;
    clock.start();
    BoxWatcher watcher;
    watcher.clock = &clock;
    app.installEventFilter(&watcher);

    std::printf("median of %d runs, milliseconds (PNG output)\n", runs);
    std::printf("%-42s %8s %8s %8s  %s\n", "page", "Pixcli", "first", "next", "ratios to Pixcli");
    bool failed = false;
    for (int i = 3; i < argc; ++i) {
        const QString url = QString::fromLocal8Bit(argv[i]);
        std::vector<double> pixcliTimes, firstTimes, nextTimes;
        for (int run = 0; run < runs && !failed; ++run) {
            const auto whole = PixcliRun(pixcli, url, work.filePath(QStringLiteral("pixcli.png")));
            auto form = std::make_unique<TPixelpressMainForm>();
            form->show();
            const auto first = Capture(*form, watcher, clock, url, work.filePath(QStringLiteral("first.png")));
            std::vector<double> following;
            for (int next = 0; next < kFollowingPerWindow && first; ++next) {
                const auto time = Capture(*form, watcher, clock, url, work.filePath(QStringLiteral("next.png")));
                if (!time)
                    break;
                following.push_back(*time);
            }
            form->close();
            QCoreApplication::processEvents();
            form.reset();
            if (!whole || !first || following.size() != kFollowingPerWindow) {
                failed = true;
                break;
            }
            pixcliTimes.push_back(*whole);
            firstTimes.push_back(*first);
            nextTimes.insert(nextTimes.end(), following.begin(), following.end());
        }
        if (failed)
            break;
        const double pixcliMedian = Median(pixcliTimes);
        const double firstMedian = Median(firstTimes);
        const double nextMedian = Median(nextTimes);
        std::printf("%-42s %8.0f %8.0f %8.0f  first %.2f (goal <= 1), next %.2f (goal <= 0.45 one screen, 0.90 tall)\n",
                    qPrintable(url), pixcliMedian, firstMedian, nextMedian, firstMedian / pixcliMedian,
                    nextMedian / pixcliMedian);
    }
    return failed ? 1 : 0;
}
