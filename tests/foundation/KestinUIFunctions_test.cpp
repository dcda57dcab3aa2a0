/*
 * Exercises the GUI helpers on real Qt widgets: popup row lookup, the front document window,
 * pictures fitted into a label, font families found by part of their name, and raising the
 * application. Popup rows and pictures are driven by tables of cases, while the window tests build
 * a front-to-back order through WindowOrder and then ask the helpers about it. In those tests the
 * sequence of show, setFrameType and noteActivated calls matters, since each expectation describes
 * the order at that moment. Qt needs a QApplication to exist before the widgets here are created.
 */
#include "foundation_gui/ImageWellExtender.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "foundation_gui/KestinUtilitiesFonts.h"
#include "foundation_gui/SystemMemoryWindows.h"

#include "platform/gui/WindowOrder.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Reduces a popup to plain strings so a whole case can be compared at once. A Qt separator and a
// row whose text is "-" both come out as "-".
QStringList rowsOf(const QComboBox& popup)
{
    QStringList rows;
    for (int i = 0; i < popup.count(); ++i) {
        // Qt has no public query for separators; insertSeparator() marks the row through this
        // role. Such a row still counts in count() and takes up an index.
        const bool separator = popup.itemData(i, Qt::AccessibleDescriptionRole).toString() == u"separator";
        rows << (separator ? QStringLiteral("-") : popup.itemText(i));
    }
    return rows;
}

} // namespace

TEST(KestinUIFunctions, IndexOfPopupRow)
{
    const QStringList levels = {"Easy", "Normal", "Hardcore"};
    struct Case {
        const char* name;
        QStringList rows;
        QString text;
        bool append;
        bool separator;
        int result;
        QStringList after;
    };
    // The added text lands behind the separator: levels at 0 to 2, separator at 3, "Insane" at 4.
    // In the case with a separator already there, "-" is an ordinary text row, yet no second one
    // is added, so "Insane" gets 3. Empty text gives 0 even for a popup without rows, so 0 does
    // not prove that a row exists.
    const Case cases[] = {
        {"empty text", levels, QString(), true, true, 0, levels},
        {"empty text, no rows", {}, QString(), true, true, 0, {}},
        {"letter case ignored", levels, "normal", false, false, 1, levels},
        {"missing", levels, "Insane", false, false, -1, levels},
        {"missing, appended after a separator", levels, "Insane", true, true, 4,
         {"Easy", "Normal", "Hardcore", "-", "Insane"}},
        {"a separator row is already there", {"Easy", "-", "Normal"}, "Insane", true, true, 3,
         {"Easy", "-", "Normal", "Insane"}},
        {"appended without a separator", levels, "Insane", true, false, 3, {"Easy", "Normal", "Hardcore", "Insane"}},
        {"duplicates: the upper one", {"A", "B", "b"}, "B", false, false, 1, {"A", "B", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh popup for each case, because appending changes the rows.
        QComboBox popup;
        popup.addItems(c.rows);
        EXPECT_EQ(KestinUIFunctions::IndexOfPopupRow(&popup, c.text, c.append, c.separator), c.result);
        EXPECT_EQ(rowsOf(popup), c.after);
    }

    // Asked again, the appended text is found and nothing more is added.
    QComboBox popup;
    popup.addItems(levels);
    EXPECT_EQ(KestinUIFunctions::IndexOfPopupRow(&popup, QStringLiteral("Insane"), true, true), 4);
    EXPECT_EQ(KestinUIFunctions::IndexOfPopupRow(&popup, QStringLiteral("Insane"), true, true), 4);
    // Three levels, one separator and one added text.
    EXPECT_EQ(popup.count(), 5);
}

TEST(KestinUIFunctions, GetFrontMostWindowSkipsHiddenAndOtherKinds)
{
    // Shows a window and lets its activation by the window system happen now,
    // so the order the test sets afterwards stays as set.
    const auto showNow = [](QWidget& window) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    };
    // This window never gets the document frame type, so being visible and in front is not enough
    // for it to be returned.
    QWidget palette;
    showNow(palette);
    WindowOrder::noteActivated(&palette);
    EXPECT_EQ(KestinUIFunctions::getFrontMostWindow(), nullptr);  // says nothing: no document window

    QWidget back;
    WindowOrder::setFrameType(&back, WindowOrder::kDocumentWindow);
    WindowOrder::noteActivated(&back);
    EXPECT_EQ(KestinUIFunctions::getFrontMostWindow(), nullptr);  // the only document window is hidden

    showNow(back);
    QWidget front;
    WindowOrder::setFrameType(&front, WindowOrder::kDocumentWindow);
    WindowOrder::noteActivated(&front);  // hidden, in front of a visible one
    EXPECT_EQ(KestinUIFunctions::getFrontMostWindow(), &back);

    showNow(front);
    // Set explicitly after showing, so the result does not depend on whether the window system
    // activated the window.
    WindowOrder::noteActivated(&front);
    EXPECT_EQ(KestinUIFunctions::getFrontMostWindow(), &front);
    WindowOrder::noteActivated(&back);
    EXPECT_EQ(KestinUIFunctions::getFrontMostWindow(), &back);

    // Activation by the window system moves a window to the front as well.
    for (QWidget* window : {&back, &front, &back}) {
        // "back" is already in front on the first pass, which checks that activation keeps it
        // there; the next two passes swap the windows.
        window->activateWindow();
        // Activation arrives asynchronously. If it never comes, the order says nothing, so the
        // test ends here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 2000));
        EXPECT_EQ(KestinUIFunctions::getFrontMostWindow(), window);
    }
}

TEST(ImageWellExtender, FitPicture)
{
    QWidget window;
    auto* placed = new QLabel(&window);
    placed->setObjectName(QStringLiteral("ImageWellPreview"));
    // The expected sizes fit an area of 100 by 50, ten less than the label each way. A 200 by 100
    // picture is scaled by 0.5, a 20 by 10 one by 5, and a 100 by 100 one by 0.5 because the
    // height limits it.
    placed->resize(110, 60);
    QLabel& well = *window.findChild<QLabel*>(QStringLiteral("ImageWellPreview"));
    struct Case {
        QSize picture;
        int width;
        int height;
        QSize shown;
    };
    const Case cases[] = {
        {{200, 100}, 0, 0, {100, 50}},
        {{20, 10}, 0, 0, {100, 50}},    // small pictures are enlarged
        {{200, 100}, 64, 0, {100, 50}}, // one size alone is ignored
        {{100, 100}, 0, 0, {50, 50}},
        {{200, 100}, 30, 70, {30, 70}}, // both given: taken as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.width());
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ImageWellExtender::FitPicture(&well, picture, c.width, c.height);
        EXPECT_EQ(well.pixmap().size(), c.shown);
        // The middle pixel shows that the picture itself was drawn, not just a pixmap of the right
        // size.
        EXPECT_EQ(well.pixmap().toImage().pixel(c.shown.width() / 2, c.shown.height() / 2), qRgb(255, 0, 0));
    }

    // No picture changes nothing; a tiny well still gets a picture of at least one pixel.
    ImageWellExtender::FitPicture(&well, QImage(), 0, 0);
    // 30 by 70 is left over from the last table row, so changing that row changes this
    // expectation.
    EXPECT_EQ(well.pixmap().size(), QSize(30, 70));
    QLabel tiny;
    tiny.resize(8, 4);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ImageWellExtender::FitPicture(&tiny, picture, 0, 0);
    // The largest square inside an 8 by 4 label; the reduction by ten seen above would leave no
    // area here.
    EXPECT_EQ(tiny.pixmap().size(), QSize(4, 4));
}

TEST(KestinUtilitiesFonts, FontAvailableFindsTheFirstFamily)
{
    // Empty text finds nothing, although every family name contains it.
    EXPECT_EQ(KestinUtilities::FontAvailable(QString()), QString());
    EXPECT_EQ(KestinUtilities::FontAvailable(QStringLiteral("no font is called this wg8")), QString());
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        GTEST_SKIP() << "no fonts installed";
    // A part of the first family, in another letter case, finds that family first.
    const QString first = families.first();
    // A family named "Abcd Sans" would be searched for as "ABC". The explicit qsizetype is needed
    // because 3 is an int and size() is not.
    const QString part = first.left(std::min<qsizetype>(3, first.size())).toUpper();
    EXPECT_EQ(KestinUtilities::FontAvailable(part), first);
    const QString last = families.last();
    // An earlier family may contain the last one's name too, so the result is checked for
    // containing it, not for being equal.
    EXPECT_TRUE(KestinUtilities::FontAvailable(last.toLower()).contains(last.toLower(), Qt::CaseInsensitive));
}

TEST(SystemMemoryWindows, BringAppToFrontActivatesTheFrontVisibleWindow)
{
    QWidget visible;
    visible.show();
    QWidget other;
    other.show();
    QWidget hidden;
    // Noted from back to front: "other", then "visible", then "hidden".
    WindowOrder::noteActivated(&other);
    WindowOrder::noteActivated(&visible);
    WindowOrder::noteActivated(&hidden);  // in front, but hidden: passed over
    SystemMemory::BringAppToFront();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&visible, 2000));
    EXPECT_EQ(QApplication::activeWindow(), &visible);
}
