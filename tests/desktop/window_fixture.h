#pragma once

#include <QAbstractButton>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "browser/web_browser.h"
#include "desktop/modal_dialogs.h"
#include "main_form.h"
#include "support/test_http_server.h"

// The screen of the tests' X server.
inline constexpr QSize kTestScreenSize{1280, 1024};

// A blue band 100 pixels high over a red block, 1500 pixels in all: at the
// test screen's width a full-page picture is 1280 x 1500.
extern const QByteArray kBandedPage;

// A green page that never finishes loading: its picture "/never.png" is
// asked for and never answered (the test's server hangs on it).
extern const QByteArray kSlowPage;

class QMenu;

// Base of the tests that drive the real window. The window is opened by
// OpenWindow and closed at the end of the test; after it no engine process
// the window started is alive and no profile folder of this process is left.
// Every modal dialog is answered by `dialogs`, and a dialog the test did not
// expect fails it.
//
// The window keeps its settings in the test's own configuration folder
// (XDG_CONFIG_HOME), empty at the start of each test.
class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    void TearDown() override;

    TPixelpressMainForm& OpenWindow(bool startedWithArguments = false);
    // Closes the window as its close button does and releases it.
    void CloseWindow();
    // Removes the settings the windows before saved, so that the next
    // window starts as on a first run.
    void ForgetSettings();

    template <typename T>
    T* Control(const char* name) const
    {
        T* control = form_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << "no control " << name;
        return control;
    }
    TWebBrowserActiveX& Browser() const;
    // Notes the window's engine, so the end of the test checks that it went.
    void TrackEngine();

    // As the user does it: a mouse click on a button, typing into a box
    // (what it held is selected and replaced).
    void Click(const char* name);
    void TypeInto(const char* name, const QString& text);
    void SetChecked(const char* name, bool checked);
    // Saves the page at address into file with "Save Image", answers the
    // message that ends the capture and notes the engine.
    void SaveCapture(const QString& address, const QString& file);
    // Keys as the keyboard gives them to a window: to its open popup list,
    // if any, else to its focused control, shortcuts first.
    static void TypeKeys(QWindow* window, const QString& text);
    static void PressKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Activate();

    // The popup menu open now, waiting for it up to a deadline; null when
    // none opened.
    static QMenu* OpenPopupMenu();
    // The window menu, opened with F10; null when it did not open.
    QMenu* OpenWindowMenu();
    // Chooses an entry of the open menu by keyboard: Up from the bottom.
    static void ChooseFromBottom(QMenu* menu, int stepsUp);

    // "idle" or "busy" as the controls tell it, with any mismatch named.
    QString WindowState() const;
    bool WaitIdle(int deadlineMs = 120000) const;

    // The file name inside the test's own folder.
    QString TempPath(const QString& name) const { return dir_.filePath(name); }
    // Whether the window is open (not yet closed by CloseWindow).
    bool WindowOpen() const { return form_ != nullptr; }
    TPixelpressMainForm* Form() const { return form_.get(); }

    DialogAnswerer dialogs;
    TestHttpServer server;

private:
    QTemporaryDir dir_;
    std::unique_ptr<TPixelpressMainForm> form_;
    std::set<qint64> engines_;
};
