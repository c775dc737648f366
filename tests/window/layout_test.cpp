/*
 * Checks the main window as it stands when first shown: which widget each key finds, its starting
 * state, and the sizes, positions, fonts and colours of the layout. Tests on the Layout fixture
 * get a shown window with RecordedWindow's two default ports, and reach the preview panel through
 * the parent of the image view; the test without ports builds its own window. Nothing is clicked
 * or typed, so the expectations describe construction and first layout. Colour checks pair palette
 * values with grabbed pixels, because a palette entry alone does not prove that it is painted.
 */
#include "controls.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kWhite(0xff, 0xff, 0xff);

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// type is a Qt class name handed to QObject::inherits, so a subclass of it passes too.
struct ControlCase {
    Control key;
    const char *type;
    const char *text;
    bool enabled;
};

// The selector's text is the first of RecordedWindow's default ports, so changing that default
// breaks the first row. An empty text is an expectation like the others, not a skipped check.
const ControlCase kControlCases[] = {
    {Control::PortSelector, "QComboBox", "/dev/ttyS0", true},
    {Control::Refresh, "QPushButton", "Atualizar", true},
    {Control::Connect, "QPushButton", "Conectar", true},
    {Control::FileField, "QLineEdit", "", true},
    {Control::ChooseFile, "QPushButton", "...", false},
    {Control::LoadImage, "QPushButton", "Carregar Imagem", false},
    {Control::SendImage, "QPushButton", "Enviar Imagem", false},
    {Control::ConversionBar, "QProgressBar", "", true},
    {Control::UploadBar, "QProgressBar", "", true},
    {Control::Percent, "QLabel", "", true},
    {Control::Line1, "QLineEdit", "", false},
    {Control::Line2, "QLineEdit", "", false},
    {Control::SendText, "QPushButton", "Enviar", false},
    {Control::ImageView, "QLabel", "", true},
    {Control::PreviewLine1, "QLabel", "", true},
    {Control::PreviewLine2, "QLabel", "", true},
};

class Layout : public ::testing::Test {
protected:
    RecordedWindow shown;
    // Refers into shown, which therefore stays declared before it.
    MainWindow &window = shown.window;

    // The panel is found as the image view's direct parent. The cast gives null if that parent is
    // not a QFrame, so a new container between the two breaks the tests that use it.
    QFrame *preview() const
    {
        return qobject_cast<QFrame *>(control<QLabel>(window, Control::ImageView)->parentWidget());
    }
    // Finds by exact text the labels that are not looked up by a key; the first match wins, and
    // null means that none shows it.
    QLabel *previewLabel(const char *text) const
    {
        for (QLabel *label : preview()->findChildren<QLabel *>()) {
            if (label->text() == qs(text))
                return label;
        }
        return nullptr;
    }
    // Where the widget starts inside the column (or panel) that holds it.
    static QPoint inColumn(QWidget *widget)
    {
        return widget->mapTo(widget->parentWidget(), QPoint());
    }
};

TEST_F(Layout, EveryControlHasItsKeyTypeTextAndInitialState)
{
    for (const ControlCase &c : kControlCases) {
        SCOPED_TRACE(keyOf(c.key));
        QWidget *widget = control<QWidget>(window, c.key);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(c.type)) << widget->metaObject()->className();
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        EXPECT_EQ(window.text(c.key), c.text);
    }
    // Enabled in the table above, yet closed to typing, while Line1 below is the reverse: disabled
    // at first but editable once enabled.
    EXPECT_TRUE(control<QLineEdit>(window, Control::FileField)->isReadOnly());
    EXPECT_FALSE(control<QLineEdit>(window, Control::Line1)->isReadOnly());
}

TEST_F(Layout, TheWindowHasItsTitleAndSize)
{
    EXPECT_EQ(window.windowTitle(), qs("Zivizivo do Vavuza"));
    // The platform's default font sets the left column's height: where it
    // needs more than 380 pixels the window grows rather than clip a control.
    EXPECT_EQ(window.size(), QSize(910, 380).expandedTo(window.minimumSizeHint()));
    // Leaves larger fonts 20 pixels of growth over the nominal 380.
    EXPECT_LE(window.minimumSizeHint().height(), 400) << "the layout stays compact";
}

TEST_F(Layout, TheIconIsTheBlueGridOnWhite)
{
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    // With 40x40 as the only size, the pixmap asked for below comes back unscaled and its pixels
    // can be compared exactly.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(40, 40)});
    const QImage image = icon.pixmap(QSize(40, 40)).toImage();
    ASSERT_EQ(image.size(), QSize(40, 40));
    const QColor blue(6, 88, 156);
    // The centres of four 20x20 cells; (20, 20), checked below, is where the cells meet.
    for (QPoint centre : {QPoint(10, 10), QPoint(30, 10), QPoint(10, 30), QPoint(30, 30)})
        EXPECT_EQ(image.pixelColor(centre), blue) << centre.x() << "," << centre.y();
    EXPECT_EQ(image.pixelColor(0, 0), kWhite);
    EXPECT_EQ(image.pixelColor(20, 20), kWhite) << "the shapes are apart";
    // The disc leaves the corner of its cell white, the rounded squares don't.
    EXPECT_EQ(image.pixelColor(23, 4), kWhite);
    // 4 pixels in from both edges of the lower left cell, which starts at (0, 20).
    EXPECT_EQ(image.pixelColor(4, 24), blue);
}

TEST_F(Layout, ThePortSelectorIsAnEditableListInArial12)
{
    auto *selector = control<QComboBox>(window, Control::PortSelector);
    EXPECT_TRUE(selector->isEditable());
    EXPECT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->currentIndex(), 0);
    // QFontInfo tells the font really used, not the one asked for, so this needs a system that
    // maps Arial to Liberation Sans.
    EXPECT_EQ(QFontInfo(selector->font()).family(), qs("Liberation Sans"))
        << "Arial is resolved to its metric twin";
    EXPECT_EQ(selector->font().pointSize(), 12);
}

// Not on the fixture, whose window is always given two ports.
TEST(LayoutWithoutPorts, TheSelectorStartsEmpty)
{
    MainWindow window({});
    auto *selector = control<QComboBox>(window, Control::PortSelector);
    EXPECT_EQ(selector->count(), 0);
    EXPECT_EQ(window.text(Control::PortSelector), "");
}

TEST_F(Layout, ProgressBarsStretchAcrossTheColumnWithoutText)
{
    for (auto [key, maximum] :
         {std::pair{Control::ConversionBar, 133}, {Control::UploadBar, 106}}) {
        SCOPED_TRACE(keyOf(key));
        auto *bar = control<QProgressBar>(window, key);
        EXPECT_EQ(bar->maximum(), maximum);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(bar->isTextVisible());
        EXPECT_EQ(bar->height(), 20);
        EXPECT_EQ(inColumn(bar).x(), 5);
        // QRect::right() is x + width - 1, hence the extra 1: in a column 400 wide, a bar at x 5
        // with width 390 has right() 394, and 400 - 394 - 1 leaves 5.
        EXPECT_EQ(bar->parentWidget()->width() - bar->geometry().right() - 1, 5);
    }
}

TEST_F(Layout, FieldsAndPreviewLinesAreAsWideAsTheirCharacterCells)
{
    const std::pair<Control, int> cases[] = {
        {Control::FileField, 48},    {Control::Line1, 55},        {Control::Line2, 55},
        {Control::PreviewLine1, 31}, {Control::PreviewLine2, 31},
    };
    for (auto [key, cells] : cases) {
        SCOPED_TRACE(keyOf(key));
        QWidget *widget = control<QWidget>(window, key);
        // Measured in the widget's own font, so the bounds follow whatever font is installed: at
        // an average of 8 pixels, 55 cells need 440 and the widget may be 440 to 456 wide.
        const double text = QFontMetricsF(widget->font()).averageCharWidth() * cells;
        EXPECT_GE(widget->width(), text);
        EXPECT_LE(widget->width(), text + 16) << "no more than a frame around the cells";
    }
}

TEST_F(Layout, EveryButtonShowsItsWholeLabel)
{
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
    }
}

TEST_F(Layout, ControlsSitAtTheirPadding)
{
    // Left offsets in pixels within the immediate parent; wrapping a control in another container
    // changes its number even if it stays put on screen.
    const std::pair<Control, int> cases[] = {
        {Control::FileField, 5},     {Control::Line1, 5},      {Control::Line2, 5},
        {Control::SendText, 135},    {Control::ImageView, 60}, {Control::PreviewLine1, 59},
        {Control::PreviewLine2, 59},
    };
    for (auto [key, left] : cases)
        EXPECT_EQ(inColumn(control<QWidget>(window, key)).x(), left) << keyOf(key);
}

TEST_F(Layout, ThePreviewIsTheRightColumnBehindASeparator)
{
    QFrame *panel = preview();
    // The first x to the right of the field. Everything here is mapped to the window, since the
    // field and the panel have different parents and their own x values can't be compared.
    const int controlsEnd =
        control<QLineEdit>(window, Control::Line1)->mapTo(&window, QPoint()).x() +
        control<QLineEdit>(window, Control::Line1)->width();
    const int previewStart = panel->mapTo(&window, QPoint()).x();
    EXPECT_GT(previewStart, controlsEnd);

    bool separated = false;
    for (QFrame *frame : window.findChildren<QFrame *>()) {
        const int x = frame->mapTo(&window, QPoint()).x();
        // QLabel is a QFrame as well, so the search also returns labels; the shape picks out the
        // separator, and the range requires it to stand between the columns.
        if (frame->frameShape() == QFrame::VLine && x >= controlsEnd && x < previewStart)
            separated = true;
    }
    EXPECT_TRUE(separated);
}

TEST_F(Layout, ThePreviewIsABlackPanelWithoutBorder)
{
    QFrame *panel = preview();
    EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(panel->minimumSize(), QSize(460, 330));
    EXPECT_GE(panel->width(), 460);
    EXPECT_TRUE(panel->autoFillBackground());
    EXPECT_EQ(panel->palette().color(QPalette::Window), kBlack);
    EXPECT_EQ(panel->grab().toImage().pixelColor(panel->width() - 2, panel->height() - 2), kBlack);

    auto *image = control<QLabel>(window, Control::ImageView);
    EXPECT_EQ(image->size(), QSize(342, 134));
    // Equal minimum and maximum fix the size, so no layout can stretch the view.
    EXPECT_EQ(image->minimumSize(), image->maximumSize());
    EXPECT_TRUE(image->pixmap().isNull());
    // The middle of 342x134: an empty view shows black.
    EXPECT_EQ(image->grab().toImage().pixelColor(171, 67), kBlack);
}

TEST_F(Layout, ThePreviewShowsTheDeviceScreensFixedTexts)
{
    struct {
        const char *text;
        QColor colour;
        Qt::Alignment alignment;
    } const cases[] = {
        {"Inibido", QColor(0xff, 0xd9, 0x00), Qt::AlignLeft},
        {"27/07/23  15:51:09", kWhite, Qt::AlignHCenter},
        {"Dudor Erovozorodu", kWhite, Qt::AlignHCenter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The match is exact, down to the two spaces between date and time.
        QLabel *label = previewLabel(c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour);
        // The label's alignment also holds vertical flags, which the mask removes before
        // comparing.
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.alignment);
    }
    // These two start empty, so they are found by key and not by text.
    for (Control key : {Control::PreviewLine1, Control::PreviewLine2}) {
        auto *line = control<QLabel>(window, key);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), kWhite) << keyOf(key);
        EXPECT_EQ(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << keyOf(key);
    }
}

TEST_F(Layout, EveryPreviewLabelIsArial15OnBlack)
{
    const QList<QLabel *> labels = preview()->findChildren<QLabel *>();
    // The image view, the two text lines and the three fixed texts.
    EXPECT_EQ(labels.size(), 6);
    for (QLabel *label : labels) {
        if (label->objectName() == qs(keyOf(Control::ImageView)))
            continue;
        // The text lines are empty at this point and only their name tells them apart; for the
        // fixed texts, the text does.
        SCOPED_TRACE(label->objectName().toStdString() + label->text().toStdString());
        // The family asked for, unlike the selector's test, which checks the one it resolves to.
        EXPECT_EQ(label->font().family(), qs("Arial"));
        EXPECT_EQ(label->font().pointSize(), 15);
        EXPECT_EQ(label->palette().color(QPalette::Window), kBlack);
        EXPECT_GT(label->height(), 0) << "an empty line keeps its row";
    }
}

TEST_F(Layout, ThePreviewHasTwoWhiteLines)
{
    int lines = 0;
    // Labels come back here too, being frames, so everything but horizontal lines is passed over.
    for (QFrame *frame : preview()->findChildren<QFrame *>()) {
        if (frame->frameShape() != QFrame::HLine)
            continue;
        ++lines;
        const QImage drawn = frame->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), kWhite);
    }
    EXPECT_EQ(lines, 2);
}

TEST_F(Layout, OutsideThePreviewNoColoursAreSet)
{
    QWidget *controls = control<QLineEdit>(window, Control::Line1)->parentWidget();
    for (QWidget *widget : controls->findChildren<QWidget *>()) {
        EXPECT_TRUE(widget->styleSheet().isEmpty());
        // The application's default palette for this widget's class; a colour set on the widget or
        // inherited from a parent would make the two differ.
        EXPECT_EQ(widget->palette(), QApplication::palette(widget))
            << widget->metaObject()->className();
    }
}

} // namespace
