#pragma once

#include <QMainWindow>

// Placeholder until the main window is built.
class TPixelpressMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TPixelpressMainForm(QWidget* parent = nullptr);
};
