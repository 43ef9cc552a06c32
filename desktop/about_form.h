#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutForm;
}

// The about box: the program's icon, name and version, the maker, and the
// maker's web and e-mail addresses, which open with a click. OK, Enter and
// Escape close it.
class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);
    ~TAboutForm() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void Label9Click();
    void Label11Click();

    std::unique_ptr<Ui::TAboutForm> ui_;
};
