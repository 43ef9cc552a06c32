#include "file_dialogs.h"

#include <QFileDialog>

QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype bracket = description.indexOf(u'(');
        if (bracket >= 0)
            description = description.left(bracket).trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return filters;
}

namespace {

QFileDialog* MakeDialog(QWidget* owner, const QString& title, const QString& filter)
{
    auto* dialog = new QFileDialog(owner, title);
    // Qt's own dialog: the same filters, titles and answers on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setSizeGripEnabled(true);
    dialog->setNameFilters(NameFilters(filter));
    return dialog;
}

}  // namespace

QFileDialog* MakeSaveDialog(QWidget* owner)
{
    QFileDialog* dialog = MakeDialog(owner, QStringLiteral("Save Image"),
                                     QStringLiteral("JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png|GIF (*.gif)|*.gif|"
                                                    "Windows Bitmap (*.bmp)|*.bmp|Windows Metafile (*.wmf)|*.wmf"));
    dialog->setObjectName(QStringLiteral("SaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("jpg"));
    return dialog;
}

QFileDialog* MakeOpenDialog(QWidget* owner)
{
    QFileDialog* dialog = MakeDialog(owner, QStringLiteral("Open HTML File"),
                                     QStringLiteral("HTML Files (*.htm; *.html)|*.htm;*.html|All Files (*.*)|*.*"));
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}
