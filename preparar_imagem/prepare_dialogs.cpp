/*
 * Asks the user for a file or a colour, or shows a message, through Qt's modal dialogs. Each call
 * blocks until its dialog closes; the answer is the return value, with an empty string or nullopt
 * for a cancelled question, so callers need no signals.
 */
#include "prepare_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

QString pictureNameFilter()
{
    return QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.svg "
                          "*.tga *.ppm *.pgm *.pbm *.xbm *.xpm *.ico)");
}

QString QtPrepareDialogs::saveFileName(QWidget *parent, const QString &suggested)
{
    QFileDialog dialog(parent, QStringLiteral("Salvar imagem preparada"));
    dialog.setObjectName(QStringLiteral("prepare_save_dialog"));
    // Qt's own dialog, as the main window's: the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which ExistingFile, used for opening, would
    // refuse.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Arquivo de imagem (*.png)"));
    // Added to a name typed without a suffix: foto becomes foto.png, while a name that has a
    // suffix keeps it.
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtPrepareDialogs::openFileName(QWidget *parent, const QString &folder)
{
    QFileDialog dialog(parent, QStringLiteral("Abrir imagem"), folder);
    dialog.setObjectName(QStringLiteral("prepare_open_dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The first filter is in force when the dialog opens; the second lets a picture with another
    // suffix be picked.
    dialog.setNameFilters({pictureNameFilter(), QStringLiteral("Todos os arquivos (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> QtPrepareDialogs::colour(QWidget *parent, QColor current)
{
    const QColor chosen = QColorDialog::getColor(current, parent, QStringLiteral("Cor de fundo"),
                                                 QColorDialog::DontUseNativeDialog);
    // A cancelled QColorDialog returns an invalid colour; nullopt keeps it from being taken for a
    // choice.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

void QtPrepareDialogs::message(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("prepare_message"));
    box.setWindowTitle(QStringLiteral("Preparar imagem"));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
