/*
 * Drives the number, text and progress windows as a user would and checks what they show and
 * return. The prompt calls block until the prompt closes, so a test first queues its typing and
 * clicks with whenShown and only then asks; the queued action runs inside the prompt's own event
 * loop. Refused input is noticed through a beep counter. The progress window doesn't block, so its
 * test calls it directly.
 */
#include "platform/gui/SystemBeep.h"
#include "documents/frmPickNumber.h"
#include "documents/frmPickString.h"
#include "documents/frmProgress.h"
#include "platform/DialogService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// Returns the first visible top-level window of the given class, or null. Hidden ones are passed
// over, so a prompt that was closed but not yet deleted isn't taken for the new one.
template <class Dialog>
Dialog* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Runs `act` on the prompt once it shows; a prompt still open five seconds
// later is closed so that a failing test cannot hang.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> act, int triesLeft = 100)
{
    // The first look comes as soon as an event loop runs, the later ones 20 ms apart; 100 retries
    // make about two seconds, after which it stops without running act. The lambda copies its
    // values because this function has returned by the time it fires.
    QTimer::singleShot(triesLeft == 100 ? 0 : 20, [act, triesLeft] {
        Dialog* dialog = shownDialog<Dialog>();
        if (!dialog) {
            if (triesLeft > 0)
                whenShown<Dialog>(act, triesLeft - 1);
            return;
        }
        // Armed before act, which may close the prompt. With the dialog as the timer's context
        // object, Qt drops the timer if the dialog is destroyed first.
        QTimer::singleShot(5000, dialog, [dialog] {
            ADD_FAILURE() << "the prompt was still open";
            dialog->close();
        });
        act(dialog);
    });
}

// Finds a child by class and object name, so the names used in these tests must match those the
// prompts give their controls.
template <class T>
T* control(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Blocks until the prompt closes. One number serves as both of the first two arguments, so the
// field starts at the lowest value the prompt accepts.
qint32 askNumber(qint32 minimum, const char* defaultButton = "Pad")
{
    return frmPickNumber::showMessage(minimum, minimum, QStringLiteral("Pad to Number"),
                                      QStringLiteral("This will add filler rows up to the number given below"),
                                      QStringLiteral("Pad"), QStringLiteral("Cancel"), QString::fromLatin1(defaultButton));
}
} // namespace

TEST(frmPickNumber, TheMinimumIsShownAndEnforced)
{
    // The counter isn't reset between tests, so only the difference from this starting value means
    // anything.
    const auto beeps = SystemBeep::count();
    whenShown<frmPickNumber>([beeps](frmPickNumber* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pad to Number"));
        EXPECT_EQ(control<QLabel>(dialog, "StaticMessage")->text(),
                  QStringLiteral("This will add filler rows up to the number given below"));
        EXPECT_EQ(control<QPushButton>(dialog, "BtnOK")->text(), QStringLiteral("Pad"));
        auto* edit = control<QLineEdit>(dialog, "EditNumber");
        EXPECT_EQ(edit->text(), QStringLiteral("5"));
        edit->setText(QStringLiteral("3"));
        // 3 is below the minimum of 5, so OK leaves the prompt open, puts 5 back and beeps once.
        control<QPushButton>(dialog, "BtnOK")->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(edit->text(), QStringLiteral("5"));
        EXPECT_EQ(SystemBeep::count(), beeps + 1);
        edit->setText(QStringLiteral("7"));
        QTest::keyClick(edit, Qt::Key_Return);  // the default-button caption is the OK caption
    });
    EXPECT_EQ(askNumber(5), 7);
}

TEST(frmPickNumber, EmptyFieldCancelAndCloseBox)
{
    whenShown<frmPickNumber>([](frmPickNumber* dialog) {
        // A starting value of 0 is shown as an empty field, and an empty field is read as 0 on OK,
        // which meets the minimum of 0.
        EXPECT_EQ(control<QLineEdit>(dialog, "EditNumber")->text(), QString());
        control<QPushButton>(dialog, "BtnOK")->click();
    });
    EXPECT_EQ(askNumber(0), 0);
    whenShown<frmPickNumber>([](frmPickNumber* dialog) { control<QPushButton>(dialog, "BtnCancel")->click(); });
    EXPECT_EQ(askNumber(3), -1);
    whenShown<frmPickNumber>([](frmPickNumber* dialog) { dialog->close(); });
    // Closing gives 0 even though the minimum is 3, while Cancel gives -1, so a caller has to
    // handle both as no number given.
    EXPECT_EQ(askNumber(3), 0);
}

TEST(frmPickNumber, ReturnFollowsTheDefaultButtonCaption)
{
    // A caption that matches neither button: Return does nothing.
    whenShown<frmPickNumber>([](frmPickNumber* dialog) {
        QTest::keyClick(control<QLineEdit>(dialog, "EditNumber"), Qt::Key_Return);
        // Escape leaves the prompt open here too, where a plain QDialog would be rejected.
        QTest::keyClick(control<QLineEdit>(dialog, "EditNumber"), Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        control<QLineEdit>(dialog, "EditNumber")->setText(QStringLiteral("9"));
        control<QPushButton>(dialog, "BtnOK")->click();
    });
    EXPECT_EQ(askNumber(0, "Other"), 9);
    // Lower case still matches; Enter works as Return.
    whenShown<frmPickNumber>([](frmPickNumber* dialog) {
        control<QLineEdit>(dialog, "EditNumber")->setText(QStringLiteral("4"));
        QTest::keyClick(control<QLineEdit>(dialog, "EditNumber"), Qt::Key_Enter);
    });
    EXPECT_EQ(askNumber(0, "pad"), 4);
    // Both buttons carry the caption: Cancel is pushed.
    whenShown<frmPickNumber>([](frmPickNumber* dialog) {
        QTest::keyClick(control<QLineEdit>(dialog, "EditNumber"), Qt::Key_Return);
    });
    // The result tells the buttons apart: OK on the empty field would return 0, so -1 can only
    // come from Cancel.
    EXPECT_EQ(frmPickNumber::showMessage(0, 0, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("Go"),
                                         QStringLiteral("Go"), QStringLiteral("Go")),
              -1);
}

TEST(frmPickNumber, TheFieldTakesFiveDigitsAtMost)
{
    whenShown<frmPickNumber>([](frmPickNumber* dialog) {
        auto* edit = control<QLineEdit>(dialog, "EditNumber");
        // Sent key by key because QLineEdit::setText doesn't apply a validator. The letter is
        // dropped and digits after the fifth are ignored, which leaves 12345.
        QTest::keyClicks(edit, QStringLiteral("12a3456789"));
        EXPECT_EQ(edit->text(), QStringLiteral("12345"));
        control<QPushButton>(dialog, "BtnOK")->click();
    });
    EXPECT_EQ(askNumber(0), 12345);
}

namespace {
// The QString in second place selects the text form of showMessage; the integer test further down
// passes 0 there and gets a number back.
QString askText(const char* defaultButton = "Add")
{
    return frmPickString::showMessage(QStringLiteral("String Configuration"), QString(),
                                      QStringLiteral("Add New Configuration"),
                                      QStringLiteral("Please Enter A Configuration Name"), QStringLiteral("Add"),
                                      QStringLiteral("Cancel"), QString::fromLatin1(defaultButton));
}
} // namespace

TEST(frmPickString, StringModeRefusesOnlyAnEmptyText)
{
    const auto beeps = SystemBeep::count();
    whenShown<frmPickString>([beeps](frmPickString* dialog) {
        EXPECT_TRUE(control<QLineEdit>(dialog, "EditString")->isVisible());
        // Both fields exist in either mode and the unused one is hidden, so a lookup by name
        // succeeds for each.
        EXPECT_FALSE(control<QLineEdit>(dialog, "EditNumber")->isVisible());
        control<QPushButton>(dialog, "BtnOK")->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(SystemBeep::count(), beeps + 1);
        // Spaces count as text and come back untrimmed; only a field with nothing in it is
        // refused.
        QTest::keyClicks(control<QLineEdit>(dialog, "EditString"), QStringLiteral("   "));
        QTest::keyClick(control<QLineEdit>(dialog, "EditString"), Qt::Key_Return);
    });
    EXPECT_EQ(askText(), QStringLiteral("   "));
    whenShown<frmPickString>([](frmPickString* dialog) {
        QTest::keyClicks(control<QLineEdit>(dialog, "EditString"), QStringLiteral("Mine"));
        control<QPushButton>(dialog, "BtnCancel")->click();
    });
    // Cancel drops what was typed. Since OK refuses an empty field, an empty result means the user
    // gave no text.
    EXPECT_EQ(askText(), QString());
    whenShown<frmPickString>([](frmPickString* dialog) { dialog->close(); });
    EXPECT_EQ(askText(), QString());
}

TEST(frmPickString, IntegerModeTakesZeroToNinetyNineThousand)
{
    const auto askInteger = [] {
        return frmPickString::showMessage(QString(), 0, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("OK"),
                                          QStringLiteral("Cancel"), QStringLiteral("OK"));
    };
    // The two ends of the accepted range; a typed 0 is a real answer here, not an empty field.
    for (const char* typed : {"0", "99999"}) {
        whenShown<frmPickString>([typed](frmPickString* dialog) {
            EXPECT_FALSE(control<QLineEdit>(dialog, "EditString")->isVisible());
            QTest::keyClicks(control<QLineEdit>(dialog, "EditNumber"), QString::fromLatin1(typed));
            QTest::keyClick(control<QLineEdit>(dialog, "EditNumber"), Qt::Key_Return);
        });
        EXPECT_EQ(askInteger(), QString::fromLatin1(typed).toInt());
    }
    whenShown<frmPickString>([](frmPickString* dialog) { control<QPushButton>(dialog, "BtnCancel")->click(); });
    EXPECT_EQ(askInteger(), -1);
    whenShown<frmPickString>([](frmPickString* dialog) { dialog->close(); });
    // Closing returns the same 0 as a typed zero, so only Cancel's -1 can be told apart from an
    // answer.
    EXPECT_EQ(askInteger(), 0);
}

TEST(frmProgress, ShowsTheLatestMessageAndHandsOutItsBar)
{
    frmProgress* window = frmProgress::instance();
    QProgressBar* bar = window->showMessage(QStringLiteral("Loading 2da Data"), QStringLiteral("Opening classes.2da"));
    // showMessage leaves a new bar hidden with a range up to 100; it is for the caller to show it
    // and set its range.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    ProgressBarAdapter adapter(bar);
    adapter.setVisible(true);
    // The maximum is raised before the value is set, because QProgressBar ignores a value outside
    // its range and 250 would be lost against 100.
    adapter.setMaximum(500);
    adapter.setValue(250);

    EXPECT_EQ(frmProgress::instance(), window);
    QProgressBar* again = frmProgress::instance()->showMessage(QStringLiteral("Second"), QStringLiteral("A message long "
                                                                                                       "enough to wrap over more than one line of the label"));
    // A later message changes only the texts: the same bar comes back, still visible and at 250,
    // so a running count survives it.
    EXPECT_EQ(again, bar);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->value(), 250);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Second"));
    EXPECT_TRUE(window->StaticMessage()->wordWrap());
    // The label's rectangle is fixed, so a long message wraps inside it and doesn't resize it.
    EXPECT_EQ(window->StaticMessage()->geometry(), QRect(10, 74, 283, 53));
    // A file's name that looks like markup is shown as written.
    (void)window->showMessage(QStringLiteral("Loading 2da Data"), QStringLiteral("Opening <b>bold & <i>x.2da"));
    // A QLabel's default format guesses from the text and could render these tags as rich text.
    EXPECT_EQ(window->StaticMessage()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->StaticMessage()->text(), QStringLiteral("Opening <b>bold & <i>x.2da"));

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(window, &key);
    // A key event built by hand starts out accepted, so this shows that the window ignored the
    // key.
    EXPECT_FALSE(key.isAccepted());

    QPointer<frmProgress> closed = window;
    window->close();
    EXPECT_NE(frmProgress::instance(), closed.data());  // never the closed window, even before it is deleted
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    adapter.setValue(10);  // the bar has gone with its window: nothing happens
    // The adapter outlives the bar and reads as 0 from then on, not as the 10 just set.
    EXPECT_EQ(adapter.value(), 0);
    QProgressBar* fresh = frmProgress::instance()->showMessage(QStringLiteral("t"), QStringLiteral("m"));
    // The new window starts afresh, with none of the old bar's visibility or its value of 250.
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_EQ(fresh->value(), 0);
    frmProgress::instance()->close();
}

// Asked about a document (its window the dialog subject), each prompt is that
// window's child, transient for it, and its title names the document after its own.
TEST(frmPickPrompts, APromptAboutADocumentSitsOnItsWindow)
{
    QWidget document;
    DialogSubject::setName(&document, QStringLiteral("t.2da"));
    document.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&document));
    // The prompts below are given no parent, so this object, while in scope, is what ties them to
    // the document.
    const DialogSubject subject(&document);
    // Filled while the prompt is open, because the prompt may be gone once the call returns. The
    // pointers are only compared afterwards, never followed.
    struct Seen {
        QWidget* parent = nullptr;
        QWindow* transientParent = nullptr;
        QString title;
    };
    const auto note = [](Seen& seen, QDialog* dialog) {
        seen.parent = dialog->parentWidget();
        // A widget has no window handle until its native window exists, hence the null check.
        seen.transientParent = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
        seen.title = dialog->windowTitle();
        dialog->close();
    };
    Seen number;
    // Capturing by reference works because the asking call blocks until the action has closed the
    // prompt, and the result outlives both.
    whenShown<frmPickNumber>([&](frmPickNumber* dialog) { note(number, dialog); });
    (void)askNumber(0);
    Seen text;
    whenShown<frmPickString>([&](frmPickString* dialog) { note(text, dialog); });
    (void)frmPickString::showMessage(QString(), QString(), QStringLiteral("String Configuration"), QStringLiteral("m"),
                                     QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("OK"));
    const QString dash = QStringLiteral(" \u2014 ");
    for (const auto& [seen, title] : {std::pair{number, QStringLiteral("Pad to Number")},
                                      std::pair{text, QStringLiteral("String Configuration")}}) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(seen.parent, &document);
        EXPECT_EQ(seen.transientParent, document.windowHandle());
        EXPECT_EQ(seen.title, title + dash + QStringLiteral("t.2da"));
    }
}
