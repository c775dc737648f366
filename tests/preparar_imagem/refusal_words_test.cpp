// The window's Portuguese for every reason the prepare library gives.
#include "refusal_words.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Goes through the enum by number, from the value after None up to kRefusalReasons, so a reason
// added within that range without a template fails here, with its number in the trace.
TEST(RefusalWords, EveryReasonHasWordsThatTakeItsValuesInOrder)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    for (int r = int(RefusalReason::None) + 1; r < kRefusalReasons; ++r) {
        SCOPED_TRACE(r);
        const QString words = refusalTemplate(RefusalReason(r));
        ASSERT_FALSE(words.isEmpty());
        // %1, %2, ... each once, none skipped.
        int next = 1;
        // The count advances with each match, so order matters as well as presence: a template
        // reading "%2 ... %1" fails at its first match, where 2 is compared with 1.
        for (auto it = placeholder.globalMatch(words); it.hasNext(); ++next)
            EXPECT_EQ(it.next().captured(1).toInt(), next) << words.toStdString();
    }
    EXPECT_TRUE(refusalTemplate(RefusalReason::None).isEmpty());
}

TEST(RefusalWords, SayTheFileTheValuesAndTheCause)
{
    // Three layers come out as one sentence: the name given to about, then the outer refusal's
    // words, then those of its cause. The name holds a colon itself and must come through
    // unchanged.
    Refusal svg = about(QStringLiteral("a: logo.svg"), refusal(RefusalReason::SvgRefusedPicture));
    svg.cause = std::make_shared<const Refusal>(
        refusal(RefusalReason::DeclaresTooMuch, 9000, 9000, qsizetype(40)));
    struct Case {
        Refusal refused;
        const char *said;
    };
    const Case cases[] = {
        {Refusal(), ""},
        {refusal(RefusalReason::CropNeedsSize), "--crop quer largura e altura positivas"},
        {about(QStringLiteral("foto.jpg"), refusal(RefusalReason::FileNotFound)),
         "foto.jpg: arquivo não encontrado"},
        {about(QStringLiteral("-"), refusal(RefusalReason::InputDidNotEnd, 60)),
         "-: a entrada não terminou em 60 s"},
        {refusal(RefusalReason::CropOutside, 0.5, 0.0, 10.25, 4.0, 8.0, 6.0),
         "--crop 0.5,0,10.25,4 sai da imagem, que tem 8 x 6 pixels"},
        {svg, "a: logo.svg: o SVG traz uma imagem recusada: a imagem declara 9000 x 9000 pixels, "
              "que não cabem nos seus 40 bytes"},
        // A decoder's words that hold a placeholder themselves stay as they are.
        {refusal(RefusalReason::NotDecoded, QStringLiteral("bad %1 marker")),
         "a imagem não pôde ser decodificada (bad %1 marker)"},
        {refusal(RefusalReason::SystemReason, QStringLiteral("Permission denied")),
         "Permission denied"},
    };
    // Compared as std::string, so the expected literals are matched by content as UTF-8, accents
    // included, and a failure prints readable text.
    for (const Case &c : cases)
        EXPECT_EQ(refusalWords(c.refused).toStdString(), c.said);
}

} // namespace
