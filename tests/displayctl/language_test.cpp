// displayctl's texts in the user's language: the window's messages in the
// window's own words under Brazilian Portuguese, English under C, numbers
// by LC_NUMERIC alone.
#include "displayctl_texts.h"
#include "image_messages.h"
#include "port_lock.h"
#include "prepare_texts.h"
#include "serial_messages.h"
#include "terminal_progress.h"
#include "text_messages.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Switches one locale category for a scope; the suite runs under pt_BR.
class InLocale {
public:
    InLocale(int category, const char *name) : m_category(category)
    {
        m_saved = std::setlocale(category, nullptr);
        m_ok = std::setlocale(category, name) != nullptr;
    }
    ~InLocale() { std::setlocale(m_category, m_saved.c_str()); }
    InLocale(const InLocale &) = delete;
    InLocale &operator=(const InLocale &) = delete;
    bool ok() const { return m_ok; }

private:
    int m_category;
    std::string m_saved;
    bool m_ok = false;
};

std::string fmt(const char *english, const char *a)
{
    return i18n::format(i18n::tr(english), a);
}

TEST(Language, ThePortugueseCatalogueGivesTheWindowsOwnWords)
{
    struct Case {
        std::string displayctl;
        std::string window;
    };
    const Case cases[] = {
        {i18n::tr(texts::kPortBusy), messages::kPortBusy},
        {i18n::tr(texts::kPortLost), messages::kPortLost},
        {i18n::tr(texts::kModbusNoAnswer), messages::kModbusNoAnswer},
        {i18n::tr(texts::kModbusRefused), messages::kModbusRefused},
        {i18n::tr(texts::kModbusBadAnswer), messages::kModbusBadAnswer},
        {i18n::tr(texts::kModbusPortError), messages::kModbusPortError},
        {i18n::tr(texts::kModbusChannelClosed), messages::kModbusChannelClosed},
        {i18n::tr(texts::kWrongSize), messages::kWrongSizeMessage},
        {i18n::tr(texts::kFileUnreadable), messages::kFileUnreadableMessage},
        {i18n::tr(texts::kNotPng), messages::kNotPngMessage},
        {i18n::tr(texts::kCorruptPng), messages::kCorruptPngMessage},
        {i18n::tr(texts::kUnsupportedFormat), messages::kUnsupportedFormatMessage},
        {fmt(texts::kConnectFailed, "/dev/ttyUSB0"), messages::connectFailed("/dev/ttyUSB0")},
        {fmt(texts::kUnsupportedCharacters, "€ ✓"), messages::unsupportedCharacters("€ ✓")},
        {i18n::format(i18n::tr(texts::kTextWriteFailedRegister), 12901u, "motivo"),
         messages::textWriteFailed(12901, 1, "motivo")},
        {i18n::format(i18n::tr(texts::kTextWriteFailedRegisters), 16000u, 16031u, "motivo"),
         messages::textWriteFailed(16000, 32, "motivo")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.displayctl, c.window);
}

TEST(Language, ALibrarysWindowMessageIsSaidInTheUsersLanguage)
{
    const std::string noAnswer = std::string(messages::kModbusNoAnswer) + " (Connection timed out)";
    struct Case {
        const char *locale;
        std::string library;
        std::string said;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", noAnswer, noAnswer},
        {"C", noAnswer, "the device did not answer (Connection timed out)"},
        {"C", messages::kPortBusy, "the port is in use by another program"},
        {"C", messages::kWrongSizeMessage,
         "Picture of unsuitable dimensions! Required dimensions: 134x342"},
        // None of the window's: as it came.
        {"C", "Permission denied", "Permission denied"},
        {"pt_BR.UTF-8", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.library);
        const InLocale messages(LC_MESSAGES, c.locale);
        ASSERT_TRUE(messages.ok());
        EXPECT_EQ(windowText(c.library), c.said);
    }
}

TEST(Language, APictureReadersRefusalIsSaidInTheUsersLanguage)
{
    struct Case {
        const char *library; // as the prepare library words it
        const char *english;
    };
    const Case cases[] = {
        {"photo.jpg: arquivo vazio", "photo.jpg: empty file"},
        // A name may hold ": " itself; the words and their values follow it.
        {"a: b.svg: o SVG não é XML válido (linha 3: Premature end of document.)",
         "a: b.svg: the SVG is not valid XML (line 3: Premature end of document.)"},
        {"x.jpg: a imagem exige mais tempo ou memória do que o permitido (um JPEG de 500 "
         "varreduras de 4000 x 3000 pixels)",
         "x.jpg: the picture needs more time or memory than allowed (a JPEG of 500 scans of "
         "4000 x 3000 pixels)"},
        {"x.png: --crop 1,2,3.5,4 sai da imagem, que tem 2 x 2 pixels",
         "x.png: --crop 1,2,3.5,4 goes outside the picture, which has 2 x 2 pixels"},
        {"--crop quer largura e altura positivas", "--crop needs a positive width and height"},
        // Not one of the library's refusals: as it came.
        {"x.png: something else", "x.png: something else"},
        {"x.png: arquivo vazio, ou quase", "x.png: arquivo vazio, ou quase"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library);
        const QString library = QString::fromUtf8(c.library);
        EXPECT_EQ(readerText(library), library) << "Brazilian Portuguese: the library's own words";
        const InLocale messages(LC_MESSAGES, "C");
        ASSERT_TRUE(messages.ok());
        EXPECT_EQ(readerText(library).toStdString(), c.english);
    }
}

TEST(Language, NumbersFollowLcNumericAndWordsLcMessages)
{
    struct Case {
        const char *messages;
        const char *numeric;
        std::string summary;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "pt_BR.UTF-8", "46852 bytes em 4,1 s (11,4 kB/s)"},
        {"C", "C", "46852 bytes in 4.1 s (11.4 kB/s)"},
        {"C", "pt_BR.UTF-8", "46852 bytes in 4,1 s (11,4 kB/s)"},
        {"pt_BR.UTF-8", "C", "46852 bytes em 4.1 s (11.4 kB/s)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.messages) + " / " + c.numeric);
        const InLocale messages(LC_MESSAGES, c.messages);
        const InLocale numeric(LC_NUMERIC, c.numeric);
        ASSERT_TRUE(messages.ok() && numeric.ok());
        EXPECT_EQ(TerminalProgress::summary(46852, 4.1), c.summary);
    }
}

TEST(Language, DecimalsRoundHalfAwayFromZeroWithTheLocalesPoint)
{
    const InLocale numeric(LC_NUMERIC, "C");
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {0.25, 1, "0.3"},  {0.125, 2, "0.13"}, {3.0, 2, "3.00"},  {0.05, 2, "0.05"},
        {12.345, 0, "12"}, {-1.25, 1, "-1.3"}, {-0.01, 1, "0.0"}, {99.96, 1, "100.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decimal(c.value, c.decimals), c.text) << c.value;
}

} // namespace
