#include "about_form.h"

#include "ui_about_form.h"

#include <QIcon>
#include <QMouseEvent>

#include "base/version.h"
#include "frontend/text_font.h"
#include "maker_links.h"

namespace {

// "MS Sans Serif" at the heights of the box: -11 (the box), -13 (the
// product), -16 (the maker), at 96 pixels per inch.
QFont BoxFont(int points, QFont::Weight weight = QFont::Normal)
{
    return MsSansSerifFont(points, 96, weight);
}

void MakeBlue(QWidget* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
}

}  // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TAboutForm>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(317, 247);
    setFont(BoxFont(8));
    ui_->LabelProduct->setFont(BoxFont(10, QFont::Bold));
    ui_->LabelMaker->setFont(BoxFont(12, QFont::Bold));
    MakeBlue(ui_->LabelMaker);
    for (QLabel* link : {ui_->Label9, ui_->Label11}) {
        QFont font = BoxFont(8);
        font.setUnderline(true);
        link->setFont(font);
        MakeBlue(link);
        link->installEventFilter(this);
    }
    ui_->Label9->setText(kMakerWebAddress);
    ui_->Label11->setText(kSupportMailAddress);
    // The default and the cancel button: Enter and Escape close the box as
    // OK does.
    connect(ui_->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
    ui_->ButtonOK->setFocus();

    // Centred on the window that owns the box.
    if (owner) {
        const QRect frame = owner->window()->geometry();
        move(frame.center() - rect().center());
    }
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::FormCreate()
{
    ui_->Image->setPixmap(QIcon(QStringLiteral(":/pixelpress/pixelpress.xpm")).pixmap(36, 36));
    ui_->Label4->setText(QStringLiteral("Version: " PIX_VERSION_STRING));
}

// The two links answer a click of the left button, as a link does.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->Label9)
            Label9Click();
        else if (watched == ui_->Label11)
            Label11Click();
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::Label9Click()
{
    OpenWithDesktop(QUrl(ui_->Label9->text()));
}

void TAboutForm::Label11Click()
{
    OpenWithDesktop(MailLink(kSupportMailAddress, kSupportMailSubject));
}
