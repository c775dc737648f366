// displayctl's texts in the user's language: the window's messages in the
// window's own words under Brazilian Portuguese, English under C, numbers
// by LC_NUMERIC alone.
#include "displayctl_texts.h"
#include "port_lock.h"
#include "prepare_texts.h"
#include "program_messages.h"
#include "refusal_words.h"
#include "terminal_progress.h"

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
    const ModbusFailure noAnswer{ModbusProblem::NoAnswer, 110, "Connection timed out"};
    struct Case {
        std::string displayctl;
        std::string window;
    };
    const Case cases[] = {
        {i18n::tr(texts::kPortLost), messages::kPortLost},
        {fmt(texts::kConnectFailed, "/dev/ttyUSB0"), messages::connectFailed("/dev/ttyUSB0")},
        {fmt(texts::kUnsupportedCharacters, "€ ✓"), messages::unsupportedCharacters("€ ✓")},
        {textWriteFailedText({12901, 1, noAnswer}),
         messages::textWriteFailed({12901, 1, noAnswer})},
        {textWriteFailedText({16000, 32, noAnswer}),
         messages::textWriteFailed({16000, 32, noAnswer})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.displayctl, c.window);
}

// Every reason a port is not opened for and every reason a Modbus request
// fails for: the window's own words under Brazilian Portuguese, English
// under C, so that an outcome without words fails here.
TEST(Language, EveryPortAndModbusOutcomeHasItsWordsInBothLanguages)
{
    for (int p = int(PortProblem::None) + 1; p < kPortProblems; ++p) {
        SCOPED_TRACE("port problem " + std::to_string(p));
        const PortFailure failure{PortProblem(p), 5, "Input/output error"};
        EXPECT_FALSE(messages::portProblem(failure).empty());
        // Stuck output is said in English by displayctl; the window never opens its raw
        // channel for words.
        if (failure.problem != PortProblem::Stuck) {
            EXPECT_EQ(portProblemText(failure), messages::portProblem(failure));
        }
        const InLocale messages(LC_MESSAGES, "C");
        ASSERT_TRUE(messages.ok());
        EXPECT_FALSE(portProblemText(failure).empty());
    }
    for (int p = 0; p < kModbusProblems; ++p) {
        SCOPED_TRACE("modbus problem " + std::to_string(p));
        const ModbusFailure failure{ModbusProblem(p), 0, {}};
        const std::string window = messages::modbusProblem(failure.problem);
        EXPECT_FALSE(window.empty());
        EXPECT_EQ(modbusFailureText(failure), window);
        const InLocale messages(LC_MESSAGES, "C");
        ASSERT_TRUE(messages.ok());
        EXPECT_FALSE(modbusFailureText(failure).empty());
        EXPECT_NE(modbusFailureText(failure), window);
    }
}

// A port's outcome: the busy words are the window's under Brazilian
// Portuguese and English under C; the system's or serial library's own words
// as they came; the raw channel's stuck output in English always, as it
// has always been said.
TEST(Language, APortOutcomeIsSaidInTheUsersLanguage)
{
    struct Case {
        const char *locale;
        PortFailure failure;
        std::string said;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", {PortProblem::Busy, 0, {}}, "a porta está em uso por outro programa"},
        {"C", {PortProblem::Busy, 0, {}}, "the port is in use by another program"},
        {"pt_BR.UTF-8", {PortProblem::Refused, 13, "Permission denied"}, "Permission denied"},
        {"C", {PortProblem::Refused, 13, "Permission denied"}, "Permission denied"},
        {"pt_BR.UTF-8", {PortProblem::Stuck, 110, {}}, "the port did not take its output"},
        {"C", {PortProblem::Stuck, 110, {}}, "the port did not take its output"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.said);
        const InLocale messages(LC_MESSAGES, c.locale);
        ASSERT_TRUE(messages.ok());
        EXPECT_EQ(portProblemText(c.failure), c.said);
    }
}

// Every reason a PNG is refused for: the window's own words under Brazilian
// Portuguese, English under C.
TEST(Language, EveryImageRefusalHasItsWordsInBothLanguages)
{
    for (int r = int(ImageRefusal::None) + 1; r < kImageRefusals; ++r) {
        SCOPED_TRACE(r);
        const ImageRefusal why = ImageRefusal(r);
        EXPECT_EQ(imageRefusalText(why), messages::imageRefused(why));
        const InLocale messages(LC_MESSAGES, "C");
        ASSERT_TRUE(messages.ok());
        EXPECT_FALSE(imageRefusalText(why).empty());
        EXPECT_NE(imageRefusalText(why), messages::imageRefused(why));
    }
    const InLocale messages(LC_MESSAGES, "C");
    EXPECT_EQ(imageRefusalText(ImageRefusal::WrongSize),
              "Picture of unsuitable dimensions! Required dimensions: 134x342");
}

TEST(Language, AModbusFailureIsSaidInTheUsersLanguageWithLibmodbussOwnWords)
{
    const ModbusFailure noAnswer{ModbusProblem::NoAnswer, 110, "Connection timed out"};
    const ModbusFailure closed{ModbusProblem::ChannelClosed, 0, {}};
    struct Case {
        const char *locale;
        ModbusFailure failure;
        std::string said;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", noAnswer, "o dispositivo não respondeu (Connection timed out)"},
        {"C", noAnswer, "the device did not answer (Connection timed out)"},
        // No words of libmodbus: none in brackets.
        {"pt_BR.UTF-8", closed, "o canal Modbus está fechado"},
        {"C", closed, "the Modbus channel is closed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.said);
        const InLocale messages(LC_MESSAGES, c.locale);
        ASSERT_TRUE(messages.ok());
        EXPECT_EQ(modbusFailureText(c.failure), c.said);
    }
    const InLocale messages(LC_MESSAGES, "C");
    ASSERT_TRUE(messages.ok());
    EXPECT_EQ(textWriteFailedText({16000, 32, noAnswer}),
              "Sending the text failed at the write of registers 16000 to 16031: the device did "
              "not answer (Connection timed out).");
}

TEST(Language, APictureReadersRefusalIsSaidInTheUsersLanguage)
{
    const auto svgCarrying = [](Refusal cause) {
        Refusal refused = refusal(RefusalReason::SvgRefusedPicture);
        refused.cause = std::make_shared<const Refusal>(std::move(cause));
        return refused;
    };
    struct Case {
        Refusal refused;
        const char *file;
        const char *portuguese; // the window's words
        const char *english;
    };
    const Case cases[] = {
        {refusal(RefusalReason::EmptyFile), "photo.jpg", "photo.jpg: arquivo vazio",
         "photo.jpg: empty file"},
        // A name may hold ": " itself.
        {refusal(RefusalReason::SvgNotXml, 3, QStringLiteral("Premature end of document.")),
         "a: b.svg", "a: b.svg: o SVG não é XML válido (linha 3: Premature end of document.)",
         "a: b.svg: the SVG is not valid XML (line 3: Premature end of document.)"},
        {refusal(RefusalReason::OverBudgetJpeg, 500, 4000, 3000), "x.jpg",
         "x.jpg: a imagem exige mais tempo ou memória do que o permitido (um JPEG de 500 "
         "varreduras de 4000 x 3000 pixels)",
         "x.jpg: the picture needs more time or memory than allowed (a JPEG of 500 scans of "
         "4000 x 3000 pixels)"},
        {refusal(RefusalReason::CropOutside, 1.0, 2.0, 3.5, 4.0, 2.0, 2.0), "x.png",
         "x.png: --crop 1,2,3.5,4 sai da imagem, que tem 2 x 2 pixels",
         "x.png: --crop 1,2,3.5,4 goes outside the picture, which has 2 x 2 pixels"},
        {refusal(RefusalReason::CropNeedsSize), "", "--crop quer largura e altura positivas",
         "--crop needs a positive width and height"},
        // The refused picture inside an SVG, said as its own refusal.
        {svgCarrying(refusal(RefusalReason::OverBudgetPng16, 6000, 5000)), "logo.svg",
         "logo.svg: o SVG traz uma imagem recusada: a imagem exige mais tempo ou memória do que "
         "o permitido (um PNG de 16 bits de 6000 x 5000 pixels)",
         "logo.svg: the SVG carries a refused picture: the picture needs more time or memory "
         "than allowed (a 16-bit PNG of 6000 x 5000 pixels)"},
        // The system's own words: as they came.
        {refusal(RefusalReason::SystemReason, QStringLiteral("Permission denied")), "x.png",
         "x.png: Permission denied", "x.png: Permission denied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        const QString file = QString::fromUtf8(c.file);
        EXPECT_EQ(refusalText(c.refused, file).toStdString(), c.portuguese)
            << "Brazilian Portuguese: the window's own words";
        const InLocale messages(LC_MESSAGES, "C");
        ASSERT_TRUE(messages.ok());
        EXPECT_EQ(refusalText(c.refused, file).toStdString(), c.english);
    }
}

// Every reason the prepare library gives, with a value for each of its
// words: English under C, the preparation window's words under Brazilian
// Portuguese, so that a reason without words, or words that lose a value,
// fail here.
TEST(Language, EveryRefusalOfThePrepareLibraryHasItsWordsInBothLanguages)
{
    for (int r = int(RefusalReason::None) + 1; r < kRefusalReasons; ++r) {
        SCOPED_TRACE(r);
        Refusal refused;
        refused.reason = RefusalReason(r);
        for (int i = 1; i <= 6; ++i)
            refused.values << QStringLiteral("<%1>").arg(i);
        if (refused.reason == RefusalReason::SvgRefusedPicture) {
            refused.values.clear();
            refused.cause = std::make_shared<const Refusal>(refusal(RefusalReason::Incomplete));
        }
        const QString file = QStringLiteral("in.png");
        EXPECT_EQ(refusalText(refused, file), refusalWords(about(file, refused)));
        const InLocale messages(LC_MESSAGES, "C");
        ASSERT_TRUE(messages.ok());
        const QString english = refusalText(refused, file);
        EXPECT_TRUE(english.startsWith(QStringLiteral("in.png: "))) << english.toStdString();
        EXPECT_GT(english.size(), 10) << english.toStdString();
        EXPECT_FALSE(english.contains(QLatin1Char('%'))) << english.toStdString();
        // The system's words are the same in both.
        if (refused.reason != RefusalReason::SystemReason) {
            EXPECT_NE(english, refusalWords(about(file, refused)))
                << "the English words: " << english.toStdString();
        }
        // A value the words have room for is said; none twice.
        const QString window = refusalWords(refused);
        for (const QString &value : refused.values)
            EXPECT_EQ(english.count(value), window.count(value)) << value.toStdString();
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
