#include "window_helpers.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the answer once the window's modal dialog of that name is up.
template <class Dialog>
void answer(MainWindow &window, const char *name, std::function<void(Dialog *)> act)
{
    QTimer::singleShot(0, &window, [&window, name, act] {
        auto *dialog = window.findChild<Dialog *>(QString::fromUtf8(name));
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(QApplication::activeModalWidget(), dialog);
        act(dialog);
        // Keeps a broken test from hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
}

TEST(Message, ShowsTheTextWithOneOkButtonAndReturnsOnceDismissed)
{
    MainWindow window({});
    window.show();
    QString shownText;
    int buttons = 0;
    bool dismissed = false;
    answer<QMessageBox>(window, "message", [&](QMessageBox *box) {
        shownText = box->text();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
        dismissed = true;
    });
    window.message("Nenhuma porta foi selecionada.");
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(shownText, QStringLiteral("Nenhuma porta foi selecionada."));
    EXPECT_EQ(buttons, 1);
}

class ChooseImageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("tela ação.png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        window.show();
    }
    MainWindow window{{}};
    QTemporaryDir dir;
    QString path;
};

TEST_F(ChooseImageFile, OffersThePngFilterFirstAndAllFilesSecond)
{
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool ownDialog = false;
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        dialog->reject();
    });
    window.chooseImageFile();
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("Arquivo de imagem (*.png)"),
                           QStringLiteral("Todos os arquivos (*)")}));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(ownDialog);
}

TEST_F(ChooseImageFile, ReturnsTheChosenPath)
{
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
    });
    EXPECT_EQ(window.chooseImageFile(), path.toStdString());
}

TEST_F(ChooseImageFile, ReturnsNothingWhenCancelled)
{
    answer<QFileDialog>(window, "file_dialog", [&](QFileDialog *dialog) {
        dialog->selectFile(path);
        dialog->reject();
    });
    EXPECT_EQ(window.chooseImageFile(), "");
}

} // namespace
