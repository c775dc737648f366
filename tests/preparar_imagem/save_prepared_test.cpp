/*
 * Checks where a prepared picture is offered for saving and how the save itself answers, on real
 * files in a temporary folder made for each test. The save reports through its returned text:
 * empty when the bytes were written, otherwise a Portuguese message saying why not. After refusals
 * the tests also look at the disk, since the source must keep its bytes and nothing new may
 * appear.
 */
#include "save_prepared.h"
#include "temp_dir.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// A failed ASSERT_TRUE leaves only this helper, and the calling test runs on. The bytes are
// flushed when the QFile is destroyed on return.
void writeFile(const std::string &path, const QByteArray &bytes)
{
    QFile file(q(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so callers compare with text that is not empty.
QByteArray readFile(const std::string &path)
{
    QFile file(q(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SuggestedSavePath, BesideTheSourceInAsciiOrInThePicturesFolder)
{
    TempDir dir{"save_prepared"};
    struct Case {
        std::string source;
        QString expected;
    };
    // None of these sources is written to disk, as the folder alone decides the place. Only the
    // last suffix is cut: "logo.da.loja.svg" keeps "logo.da.loja". In the accented name ç and ã
    // lose their marks, while each space and the € become an underscore, hence the two before
    // "-342x134".
    const Case cases[] = {
        {dir.file("foto.jpg"), q(dir.file("foto-342x134.png"))},
        {dir.file("logo.da.loja.svg"), q(dir.file("logo.da.loja-342x134.png"))},
        // The main window takes only ASCII paths.
        {dir.file("Promoção de verão €.png"), q(dir.file("Promocao_de_verao__-342x134.png"))},
        // A folder that can't be written to (here: one that is not there).
        {dir.file("sumiu/foto.jpg"), QStringLiteral("/imagens/foto-342x134.png")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(suggestedSavePath(q(c.source), QStringLiteral("/imagens")), c.expected)
            << c.source;
}

TEST(SuggestedSavePath, AReadOnlyFolderSendsItToThePicturesFolder)
{
    // root writes into any folder, so the refusal shows only to another user.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder";
    TempDir dir{"save_prepared"};
    const std::string folder = dir.file("fechada");
    std::filesystem::create_directory(folder);
    // Read and execute let the owner list and enter the folder but create nothing in it. Execute
    // is also what lets the exists() check below look inside.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    EXPECT_EQ(suggestedSavePath(q(folder + "/foto.jpg"), QStringLiteral("/imagens")),
              QStringLiteral("/imagens/foto-342x134.png"));
    const QString error =
        savePreparedPng(q(folder + "/tela.png"), q(dir.file("x.jpg")), QByteArrayLiteral("png"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Sem permissão para gravar na pasta")))
        << error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(folder + "/tela.png"));
    // Full rights return before dir goes out of scope, because entries can't be removed from a
    // folder without write permission. The checks above are EXPECTs, so a failing one still
    // reaches this line.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

TEST(SavePreparedPng, WritesTheBytesAndReplacesAnOlderFile)
{
    TempDir dir{"save_prepared"};
    const std::string target = dir.file("tela.png");
    writeFile(target, "older");
    EXPECT_EQ(savePreparedPng(q(target), q(dir.file("foto.jpg")), "new bytes"), QString());
    EXPECT_EQ(readFile(target), QByteArrayLiteral("new bytes"));
}

TEST(SavePreparedPng, RefusesTheSourceByAnyNameAndWhatIsNoFile)
{
    TempDir dir{"save_prepared"};
    const std::string source = dir.file("foto.png");
    writeFile(source, "the original");
    std::filesystem::create_symlink(source, dir.file("atalho.png"));
    std::filesystem::create_directory(dir.file("pasta.png"));
    struct Case {
        std::string target;
        const char *message;
    };
    // The first three targets are one file under different names: itself, a symlink and a path
    // with "./", so comparing the path texts would miss two of them. /dev/null exists but is
    // neither a regular file nor a folder.
    const Case cases[] = {
        {source, "é a própria imagem de origem"},
        {dir.file("atalho.png"), "é a própria imagem de origem"},
        {dir.file("./foto.png"), "é a própria imagem de origem"},
        {dir.file("pasta.png"), "é uma pasta"},
        {"/dev/null", "não é um arquivo comum"},
        {dir.file("falta/tela.png"), "não existe"},
    };
    for (const Case &c : cases) {
        const QString error = savePreparedPng(q(c.target), q(source), "prepared");
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message)))
            << c.target << ": " << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral(" Nada foi gravado."))) << error.toStdString();
    }
    // Three of the attempts above aimed at the source, and its bytes must have survived them all.
    // The missing folder must not have been created on the way to refusing it.
    EXPECT_EQ(readFile(source), QByteArrayLiteral("the original"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("falta")));
}

} // namespace
