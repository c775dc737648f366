#include "prepare_choices.h"

#include <gtest/gtest.h>

namespace {

// What one preparation prints is what the next one starts from.
TEST(PrepareChoices, ALineGivesBackTheChoicesItWasMadeOf)
{
    PrepareSettings cover;
    cover.mode = FitMode::Cover;
    cover.frame = QRectF(12.5, 0, 1600.25, 627.0 / 3);
    cover.background = QColor(0x1e, 0x88, 0xe5);
    cover.dither = false;
    PrepareSettings contain;
    contain.mode = FitMode::Contain;
    contain.background = Qt::white;
    PrepareSettings untouched; // closed before the picture said its fit
    for (const PrepareSettings &settings : {cover, contain, untouched}) {
        const QString line = choicesText(settings);
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
        const auto back = parseChoices(line);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, settings);
    }
    EXPECT_EQ(choicesText(cover),
              QStringLiteral("fit=cover frame=12.5,0,1600.25,209 background=#1e88e5 dither=0"));
}

// A line this program did not write starts nothing: the window then opens
// with its own start.
TEST(PrepareChoices, ALineNotWrittenByTheProgramIsRefused)
{
    for (const char *line : {
             "",
             "fit=cover",
             "fit=cover background=#000000",
             "fit=sideways background=#000000 dither=1",
             "fit=contain background=black dither=1",
             "fit=contain background=#fff dither=1",
             "fit=contain background=#gg0000 dither=1",
             "fit=contain background=#000000 dither=yes",
             "fit=cover frame=1,2,3 background=#000000 dither=1",
             "fit=cover frame=0,0,0,10 background=#000000 dither=1",
             "fit=cover frame=-1,0,10,10 background=#000000 dither=1",
             "fit=cover frame=0,0,nan,10 background=#000000 dither=1",
             "fit=cover frame=0,0,inf,10 background=#000000 dither=1",
             "fit=cover nonsense background=#000000 dither=1",
             "/pasta/foto-342x134.png",
         }) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseChoices(QString::fromUtf8(line)));
    }
}

// A newer program's words are passed over; a frame outside cover is dropped.
TEST(PrepareChoices, UnknownWordsAndAFrameOutsideCoverArePassedOver)
{
    const auto read = parseChoices(
        QStringLiteral("fit=stretch frame=1,2,30,40 gravity=north background=#102030 dither=1"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mode, FitMode::Stretch);
    EXPECT_FALSE(read->frame);
    EXPECT_EQ(read->background, QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(read->dither);
}

} // namespace
