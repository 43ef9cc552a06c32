#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <optional>

class TDesktopProgramQuery;
class THelpViewer;
class QWidget;

// Every help request of the window goes here, to the compiled HTML help
// file: context help as a popup text from the file's topic file
// "CSHelp.txt", the table of contents in the desktop's program for help
// files or, where the desktop has none, in the help book's own viewer. A
// missing help file or topic shows nothing and reports nothing.
class THelpRouter final : public QObject {
    Q_OBJECT
public:
    // The popups and the viewer belong to window.
    explicit THelpRouter(QWidget* window);
    ~THelpRouter() override;

    void SetHelpFile(const QString& path) { helpFile_ = path; }
    QString HelpFile() const { return helpFile_; }

    // Where the next popup goes (its top-left corner, in screen
    // coordinates); without one it goes to the mouse pointer. A popup uses
    // the position once.
    void SetPopupPosition(const QPoint& screenPoint) { popupPosition_ = screenPoint; }
    // Shows the popup text of the help number.
    void ContextPopup(int number);
    // The popup text of the help number; empty when the file or the entry
    // is missing.
    QString PopupText(int number) const;

    // Opens the help at its table of contents.
    void DisplayContents();

private:
    void ShowOwnViewer();

    QWidget* window_;
    QString helpFile_;
    std::optional<QPoint> popupPosition_;
    TDesktopProgramQuery* query_ = nullptr;
    QPointer<THelpViewer> viewer_;
};
