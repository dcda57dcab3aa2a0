// The real dialogs at the screen sizes users have: a report of long lines that
// wrap scrolls (its height is what the box would show, not its line count),
// a plain note and a yes/no question too; a message naming a very long file
// or path shows every character and can be copied; and File > Open's chooser
// shows the filters as given and brings back the one last chosen.
#include "platform/gui/QtDialogService.h"

#include "platform/gui/LongMessageDialog.h"
#include "platform/gui/WindowTitle.h"

#include "support/Screenshots.h"
#include "support/VirtualDisplay.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <functional>

using namespace wg;

namespace {

// The KEY export's report: nineteen lines, each longer than a message box is wide.
MessageDialogRequest keyExportReport()
{
    QStringList lines{QStringLiteral("The export wrote 31203 of 48112 entries. These BIF files of the key table could not "
                                     "be read, so their entries were not written:")};
    for (int i = 0; i < 18; ++i)
        lines << QStringLiteral("BIF file \"data\\\\xp%1_textures_%1.bif\" listed in the key table is missing from "
                                "/home/player/.steam/steam/steamapps/common/Neverwinter Nights/data: 940 entries not "
                                "written.")
                     .arg(i);
    MessageDialogRequest request;
    request.message = lines.join(u'\r');
    request.icon = DialogIcon::Caution;
    return request;
}

// Eighteen SETRESREF texts of an update script, each line longer than a box is
// wide, as the note a document's run shows them in; `ask` makes it a question.
QString tallWrappedText(const QString& heading)
{
    QStringList lines{heading};
    for (int i = 0; i < 18; ++i)
        lines << QStringLiteral("Line %1: SETRESREF placeable_%1 takes the model plc_ruin_%1 and its portrait po_plc_ruin_%1 "
                                "from the override folder of the module that the table belongs to.")
                     .arg(i);
    return lines.join(u'\r');
}

// The icon a long message shows, and the message box icon of that kind.
QImage shownIcon(const QDialog& dialog)
{
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("IconLabel"));
    return label ? label->pixmap().toImage() : QImage();
}
QImage standardIcon(const QDialog& dialog, QStyle::StandardPixmap kind)
{
    const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    return dialog.style()->standardIcon(kind, nullptr, &dialog).pixmap(size, size).toImage();
}

// Shows a dialog through the real service (`show`) and gives the dialog that
// came up to `check` (a LongMessageDialog or a QMessageBox), then closes it
// with the button of that caption.
void showAndCheck(const std::function<void(QtDialogService&)>& show, const std::function<void(QDialog&)>& check,
                  const QString& closeWith = QStringLiteral("OK"))
{
    QtDialogService dialogs;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                        dialog = d;
                }
                return dialog != nullptr;
            },
            5000);
        if (!dialog) {
            ADD_FAILURE() << "no dialog appeared";
            return;
        }
        (void)QTest::qWaitForWindowExposed(dialog);
        seen = true;
        check(*dialog);
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text().remove(u'&') == closeWith) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << closeWith.toStdString();
        dialog->reject();
    });
    show(dialogs);
    EXPECT_TRUE(seen);
}

void showAndCheck(const MessageDialogRequest& request, const std::function<void(QDialog&)>& check)
{
    showAndCheck([&request](QtDialogService& dialogs) { (void)dialogs.showMessage(request); }, check);
}

// What a long message dialog offers: its buttons' captions, without their mnemonics.
QStringList captionsOf(const QDialog& dialog)
{
    QStringList captions;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        captions << button->text().remove(u'&');
    captions.sort();
    return captions;
}
} // namespace

// Runs in a child on one offscreen screen of a laptop's size (see below).
TEST(QtDialogServiceOnAScreen, WrappedReportScrollsAndAShortFailureDoesNot)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QtDialogServiceScreens.LongWrappedReportScrolls";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    showAndCheck(keyExportReport(), [&](QDialog& dialog) {
        auto* report = qobject_cast<LongMessageDialog*>(&dialog);
        ASSERT_NE(report, nullptr) << "the report stood " << dialog.frameGeometry().height() << " px of "
                                   << screen.height() << " px with no scroll area";
        EXPECT_LE(report->height(), screen.height() * 2 / 3 + 1);
        EXPECT_LE(report->frameGeometry().height(), screen.height());
        EXPECT_GT(report->messageField()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(report->messageField()->document()->blockCount(), 19);
    });
    // A plain note (a run's SETRESREF texts) and a yes/no question scroll the same
    // way, each with its own icon and buttons; Yes and No give their answers.
    const auto scrollsWithIcon = [&](QDialog& dialog, QStyle::StandardPixmap icon, const QStringList& captions) {
        auto* report = qobject_cast<LongMessageDialog*>(&dialog);
        ASSERT_NE(report, nullptr) << "the message stood " << dialog.frameGeometry().height() << " px of "
                                   << screen.height() << " px with no scroll area";
        EXPECT_LE(report->frameGeometry().height(), screen.height());
        EXPECT_GT(report->messageField()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(report->messageField()->document()->blockCount(), 19);
        EXPECT_EQ(shownIcon(dialog), standardIcon(dialog, icon));
        EXPECT_EQ(captionsOf(dialog), captions);
    };
    showAndCheck([](QtDialogService& dialogs) { dialogs.messageBox(tallWrappedText(QStringLiteral("SETRESREF"))); },
                 [&](QDialog& dialog) {
                     scrollsWithIcon(dialog, QStyle::SP_MessageBoxInformation, {QStringLiteral("OK")});
                     EXPECT_NE(shownIcon(dialog), standardIcon(dialog, QStyle::SP_MessageBoxQuestion));
                 });
    const QString question = tallWrappedText(QStringLiteral("Apply these texts to the table?"));
    for (const bool yes : {true, false}) {
        bool answer = !yes;
        showAndCheck([&](QtDialogService& dialogs) { answer = dialogs.askYesNo(question); },
                     [&](QDialog& dialog) {
                         scrollsWithIcon(dialog, QStyle::SP_MessageBoxQuestion, {QStringLiteral("No"), QStringLiteral("Yes")});
                     },
                     yes ? QStringLiteral("Yes") : QStringLiteral("No"));
        EXPECT_EQ(answer, yes);
    }

    MessageDialogRequest failure;
    failure.message = QStringLiteral("The file \"spells.2da\" could not be saved: the disk is full.");
    failure.icon = DialogIcon::Caution;
    showAndCheck(failure, [&](QDialog& dialog) {
        EXPECT_NE(qobject_cast<QMessageBox*>(&dialog), nullptr);
        EXPECT_LE(dialog.frameGeometry().height(), screen.height() / 2);
    });
}

namespace {
// Every line the field lays out fits its width, and the lines below the view
// can be scrolled to.
void expectWholeTextReachable(QPlainTextEdit& field)
{
    const int width = field.viewport()->width();
    int lines = 0;
    int lineHeight = 0;
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        (void)field.document()->documentLayout()->blockBoundingRect(block);  // lays the block out
        const QTextLayout* layout = block.layout();
        ASSERT_NE(layout, nullptr);
        for (int i = 0; i < layout->lineCount(); ++i) {
            EXPECT_LE(layout->lineAt(i).naturalTextWidth(), width) << "line " << lines << " runs past the field";
            lineHeight = std::max(lineHeight, static_cast<int>(layout->lineAt(i).height()));
            ++lines;
        }
    }
    EXPECT_EQ(field.horizontalScrollBar()->maximum(), 0);
    if (lines * lineHeight > field.viewport()->height()) {
        EXPECT_GT(field.verticalScrollBar()->maximum(), 0) << lines << " lines do not fit and do not scroll";
    }
}

// The user selects the whole text and copies it: the clipboard holds it unchanged.
void expectCopied(QPlainTextEdit& field, const QString& text)
{
    QApplication::clipboard()->clear();
    QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, field.viewport()->rect().center());
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}
// Qt's own measure of a label: its text's widest unbreakable piece (its
// minimum width when it wraps) fits the label, and the label stands as tall
// as its text at its width.
void expectLabelShowsWhole(const QLabel& label)
{
    ASSERT_TRUE(label.wordWrap() || label.sizeHint().width() <= label.contentsRect().width())
        << "one line of " << label.sizeHint().width() << " px in a label of " << label.contentsRect().width();
    if (label.wordWrap()) {
        EXPECT_LE(label.minimumSizeHint().width(), label.contentsRect().width()) << "a word runs past the box";
        EXPECT_LE(label.heightForWidth(label.width()), label.height()) << "the text stands taller than its label";
    }
}
} // namespace

// A failure naming a file of 245 letters shows every character (the line
// broken inside the word, scrolled when it must) in a dialog on the screen,
// and the text can be copied; a failure naming a path of 377 characters,
// which breaks at its slashes, or one of ordinary length stays a message box
// that shows it whole, and its text can be selected too.
TEST(QtDialogServiceOnAScreen, LongNamesShowWholeAndCanBeCopied)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QtDialogServiceScreens.LongNamesShowWhole";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString name;
    for (int i = 0; name.size() < 241; ++i)
        name += QChar(u'a' + i % 26);
    name += QStringLiteral(".2da");
    ASSERT_EQ(name.size(), 245);
    QString path = QStringLiteral("/home/player/.local/share/Neverwinter_Nights/modules");
    for (int i = 0; path.size() < 369; ++i)
        path += QStringLiteral("/folder_%1").arg(i);
    path = path.left(369) + QStringLiteral("/dia.tlk");
    ASSERT_EQ(path.size(), 377);
    const QString ordinary = QStringLiteral("/home/player/Documents/Neverwinter/override/spells.2da");

    struct Case {
        const char* name;
        QString message;
        bool scrolls;
    };
    const Case cases[] = {
        {"a 245-letter file name", QStringLiteral("The file \"%1\" could not be saved: the disk is full.").arg(name), true},
        {"a 377-character path", QStringLiteral("File %1 cannot be opened: it does not exist").arg(path), false},
        {"a path of ordinary length", QStringLiteral("File %1 cannot be opened: it does not exist").arg(ordinary), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialogRequest request;
        request.message = c.message;
        request.icon = DialogIcon::Caution;
        showAndCheck(request, [&](QDialog& dialog) {
            EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << "the dialog runs off the screen";
            if (!c.scrolls) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                ASSERT_NE(box, nullptr);
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                expectLabelShowsWhole(*label);
                if (c.message.contains(ordinary))
                    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(ordinary));
                EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
                return;
            }
            auto* report = qobject_cast<LongMessageDialog*>(&dialog);
            ASSERT_NE(report, nullptr) << "the message was shown in a box that cuts its longest word";
            QPlainTextEdit& field = *report->messageField();
            EXPECT_EQ(field.toPlainText(), c.message);
            expectWholeTextReachable(field);
            EXPECT_LE(report->height(), screen.height() * 2 / 3 + 1);
            expectCopied(field, c.message);
        });
    }
}

namespace {

// The lines the field lays its text out in, and their height.
struct FieldLines {
    int lines = 0;
    int lineHeight = 0;
};
FieldLines linesOf(QPlainTextEdit& field)
{
    FieldLines out;
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        (void)field.document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            out.lineHeight = std::max(out.lineHeight, static_cast<int>(std::ceil(layout->lineAt(i).height())));
            ++out.lines;
        }
    }
    return out;
}

QString lettersOf(int count)
{
    QString name;
    for (int i = 0; name.size() < count; ++i)
        name += QChar(u'a' + i % 26);
    return name;
}
} // namespace

// Which dialog a message comes in, and its size: a message a box shows whole
// is a box (an ordinary path with no spaces, a sentence in Japanese, a few
// lines); the 245-letter name, an unbreakable word wider than any box, and a
// report of 60 lines scroll, and the scrolling dialog stands as tall as its
// text needs, up to two thirds of the screen.
TEST(QtDialogServiceOnAScreen, AMessageABoxShowsWholeIsABox)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QtDialogServiceScreens.ChoosesTheDialogThatShowsTheWholeText";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString path70 = QStringLiteral("/home/player/Documents/Neverwinter_Nights/override/ruins/plc_ruin_07.2da");
    ASSERT_EQ(path70.size(), 72);
    QString noBreak = QStringLiteral("override_") + lettersOf(61);
    QStringList report;
    for (int i = 0; i < 60; ++i)
        report << QStringLiteral("BIF file \"data\\\\bif%1.bif\" is missing: 1200 entries not written.").arg(i);
    struct Case {
        const char* name;
        QString message;
        bool scrolls;
    };
    const Case cases[] = {
        {"a 70-character path", QStringLiteral("File %1 cannot be opened: it does not exist").arg(path70), false},
        {"a 70-character name with no break", QStringLiteral("The file \"%1.2da\" could not be saved.").arg(noBreak),
         false},
        {"a sentence in Japanese",
         QStringLiteral("\u30d5\u30a1\u30a4\u30eb\u300c\u546a\u6587\u306e\u4e00\u89a7\u8868\u300d\u306f\u4fdd\u5b58"
                        "\u3067\u304d\u307e\u305b\u3093\u3067\u3057\u305f\u3002\u30c7\u30a3\u30b9\u30af\u304c\u3044"
                        "\u3063\u3071\u3044\u3067\u3059\u3002\u5225\u306e\u30d5\u30a9\u30eb\u30c0\u30fc\u3092\u9078"
                        "\u3093\u3067\u3001\u3082\u3046\u4e00\u5ea6\u4fdd\u5b58\u3057\u3066\u304f\u3060\u3055\u3044"
                        "\u3002"),
         false},
        {"five lines", QStringLiteral("One\rTwo\rThree\rFour\rFive"), false},
        {"the 245-letter name", QStringLiteral("The file \"%1.2da\" could not be saved.").arg(lettersOf(241)), true},
        {"a 60-line report", report.join(u'\r'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialogRequest request;
        request.message = c.message;
        request.icon = DialogIcon::Caution;
        showAndCheck(request, [&](QDialog& dialog) {
            EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << "the dialog runs off the screen";
            if (!c.scrolls) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                ASSERT_NE(box, nullptr) << "a message a box shows whole came in the scrolling dialog";
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                expectLabelShowsWhole(*label);
                return;
            }
            auto* report = qobject_cast<LongMessageDialog*>(&dialog);
            ASSERT_NE(report, nullptr) << "the message was shown in a box that cuts it";
            QPlainTextEdit& field = *report->messageField();
            expectWholeTextReachable(field);
            const FieldLines laid = linesOf(field);
            const bool fits = laid.lines * laid.lineHeight <= screen.height() / 2;
            if (fits) {
                EXPECT_EQ(field.verticalScrollBar()->maximum(), 0)
                    << "a text of " << laid.lines << " lines of " << laid.lineHeight << " px scrolls in a field of "
                    << field.viewport()->width() << "x" << field.viewport()->height() << " px";
                EXPECT_TRUE(field.viewport()->height() <= (laid.lines + 3) * laid.lineHeight ||
                            dialog.height() <= dialog.minimumSizeHint().height())
                    << laid.lines << " lines in a field of " << field.viewport()->height() << " px";
                EXPECT_TRUE(test::saveScreenshot(dialog, QStringLiteral("LongMessageDialog")));
            } else {
                EXPECT_GT(field.verticalScrollBar()->maximum(), 0);
                EXPECT_LE(report->height(), screen.height() * 2 / 3 + 1);
            }
        });
    }
}

// The scrolling dialog on its own, before anything laid it out: as tall as
// its text needs, every line shown and none of them scrolled away.
TEST(QtDialogServiceOnAScreen, TheScrollingDialogIsAsTallAsItsText)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QtDialogServiceScreens.TheScrollingDialogIsAsTallAsItsText";
    for (const int count : {1, 2, 3, 5, 12}) {
        SCOPED_TRACE(count);
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("Line %1 of the report.").arg(i + 1);
        MessageDialogRequest request;
        request.message = lines.join(u'\r');
        request.explanation = QStringLiteral("Nothing was written.");
        LongMessageDialog dialog(request, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QPlainTextEdit& field = *dialog.messageField();
        const FieldLines laid = linesOf(field);
        const int shown = count + 2;  // the report, a blank line and the explanation
        EXPECT_EQ(laid.lines, shown);
        EXPECT_EQ(field.verticalScrollBar()->maximum(), 0) << "the text scrolls in a dialog of " << dialog.height();
        // No taller than the lines and a spare one, or than the dialog's own least height.
        EXPECT_TRUE(field.viewport()->height() <= (shown + 3) * laid.lineHeight ||
                    dialog.height() <= dialog.minimumSizeHint().height())
            << count << " lines in a field of " << field.viewport()->height() << " px";
    }
}

// Every message shows, and copies, exactly its text: names and patterns that
// look like markup stay as written, in the message, its explanation and a
// prompt; the program's CR line ends still break the lines.
TEST(QtDialogServiceOnAScreen, MessagesShowTheirTextAsWritten)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QtDialogServiceScreens.MessagesShowTheirTextAsWritten";
    struct Case {
        const char* name;
        QString message;
        QString explanation;
        QString shown;
    };
    const Case cases[] = {
        {"a file named with tags", QStringLiteral("The file \"<b>bold</b> & <i>x</i>.2da\" could not be saved."),
         QString(), QStringLiteral("The file \"<b>bold</b> & <i>x</i>.2da\" could not be saved.")},
        {"a file named with entities", QStringLiteral("File a&lt;b&gt;.2da cannot be opened: it does not exist"),
         QStringLiteral("a&lt;b&gt;.2da"), QStringLiteral("File a&lt;b&gt;.2da cannot be opened: it does not exist")},
        {"a bad GREP pattern",
         QStringLiteral("The GREP pattern \"<b>(fire\" cannot be searched for: missing closing parenthesis, at its end."),
         QStringLiteral("<color=red>"),
         QStringLiteral("The GREP pattern \"<b>(fire\" cannot be searched for: missing closing parenthesis, at its end.")},
        {"CR line ends", QStringLiteral("<b>first</b>\rsecond"), QString(), QStringLiteral("<b>first</b>\nsecond")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialogRequest request;
        request.message = c.message;
        request.explanation = c.explanation;
        request.icon = DialogIcon::Stop;
        showAndCheck(request, [&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_NE(box, nullptr);
            for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                auto* label = box->findChild<QLabel*>(QString::fromLatin1(name));
                const QString expected = std::string_view(name) == "qt_msgbox_label" ? c.shown : c.explanation;
                if (expected.isEmpty())
                    continue;
                SCOPED_TRACE(name);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                EXPECT_EQ(label->text(), expected);
                // Selected whole and copied, as the user does: the clipboard holds the text as written.
                label->setSelection(0, static_cast<int>(expected.size()));
                EXPECT_EQ(label->selectedText().replace(QChar::ParagraphSeparator, u'\n'), expected);
                QApplication::clipboard()->clear();
                label->setFocus();
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                EXPECT_EQ(QApplication::clipboard()->text(), expected);
            }
            if (c.shown.contains(u'\n')) {
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                EXPECT_GE(label->height(), 2 * label->fontMetrics().lineSpacing()) << "the CR did not break the line";
            }
        });
    }
    // The scrolling dialog's explanation too: plain text in its field, after the message.
    MessageDialogRequest request;
    request.message = QStringLiteral("The file \"%1.2da\" could not be saved.").arg(lettersOf(241));
    request.explanation = QStringLiteral("<b>bold</b> & <i>x</i>.2da");
    showAndCheck(request, [&](QDialog& dialog) {
        auto* long_ = qobject_cast<LongMessageDialog*>(&dialog);
        ASSERT_NE(long_, nullptr);
        EXPECT_EQ(long_->messageField()->toPlainText(), request.message + QStringLiteral("\n\n") + request.explanation);
    });
    // A prompt's words.
    const QString prompt = QStringLiteral("New name for <b>bold</b> & <i>x</i>.2da:");
    showAndCheck(
        [&](QtDialogService& dialogs) {
            PickStringRequest ask;
            ask.message = prompt;
            ask.defaultText = QStringLiteral("x.2da");
            EXPECT_EQ(dialogs.pickString(ask), std::optional<QString>(QStringLiteral("x.2da")));
        },
        [&](QDialog& dialog) {
            auto* label = dialog.findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), prompt);
        });
    showAndCheck(
        [&](QtDialogService& dialogs) {
            PickNumberRequest ask;
            ask.message = prompt;
            ask.initial = 7;
            EXPECT_EQ(dialogs.pickNumber(ask), std::optional<int>(7));
        },
        [&](QDialog& dialog) {
            auto* label = dialog.findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), prompt);
        });
}

// Under a window manager, at the smallest screens users have: a table of tab
// columns, an explanation of one long word or of many lines, and a title of
// a long document name each come in a dialog whose frame stays on the screen,
// its whole text readable (scrolled when it must) and its buttons reachable.
TEST(QtDialogServiceOnAScreen, EveryMessageStaysOnTheScreen)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QtDialogServiceScreens.EveryMessageStaysOnTheScreen";
    QStringList table;
    for (int row = 0; row < 20; ++row) {
        QString line;
        for (int column = 0; column < 12; ++column)
            line += QStringLiteral("col%1\t").arg(column);
        table << line;
    }
    QString explanation;
    while (explanation.size() < 3000)
        explanation += QStringLiteral("Explanation words here. ");
    struct Case {
        const char* name;
        QString message;
        QString explanation;
        QString title;
    };
    const Case cases[] = {
        {"twenty rows of tab columns", table.join(u'\r'), {}, {}},
        {"an explanation of one long word", QStringLiteral("Short."),
         QStringLiteral("File %1.2da").arg(QString(245, u'b')), {}},
        {"an explanation of one long path", QStringLiteral("Short."),
         QStringLiteral("/home/player/%1.2da").arg(QString(300, u'p')), {}},
        {"a long explanation after a long word", QString(300, u'q'), explanation, {}},
        {"a title of 300 characters", QStringLiteral("Saved."), {}, QString(300, u'T')},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialogRequest request;
        request.message = c.message;
        request.explanation = c.explanation;
        request.title = c.title;
        request.icon = DialogIcon::Caution;
        showAndCheck(request, [&](QDialog& dialog) {
            QRect frame;
            (void)QTest::qWaitFor([&] { return !(frame = VirtualDisplay::managedFrame(dialog.winId())).isNull(); }, 3000);
            if (frame.isNull())
                frame = dialog.frameGeometry();
            const QRect area = VirtualDisplay::workArea().isNull() ? screen : VirtualDisplay::workArea();
            EXPECT_TRUE(area.contains(frame)) << "a frame of " << frame.width() << "x" << frame.height() << " at "
                                              << frame.x() << "," << frame.y() << " on a screen of "
                                              << area.width() << "x" << area.height();
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                EXPECT_TRUE(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint()), button->size())));
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                    auto* label = box->findChild<QLabel*>(QString::fromLatin1(name));
                    if (label && label->isVisible())
                        expectLabelShowsWhole(*label);
                }
                if (!c.title.isEmpty())
                    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text(), c.message);
                return;
            }
            auto* report = qobject_cast<LongMessageDialog*>(&dialog);
            ASSERT_NE(report, nullptr);
            QPlainTextEdit& field = *report->messageField();
            expectWholeTextReachable(field);
            QString whole = c.message + (c.explanation.isEmpty() ? QString() : QStringLiteral("\n\n") + c.explanation);
            whole.replace(u'\r', u'\n');
            EXPECT_EQ(field.toPlainText(), whole);
            EXPECT_GE(field.viewport()->height(), 3 * field.fontMetrics().lineSpacing())
                << "the field shrank to " << field.viewport()->height() << " px";
        });
    }
}

// A message's text is copied from the keyboard too: Ctrl+C with the box in
// front copies its whole text as written, wherever the focus is; Tab reaches
// each of its texts, Ctrl+A selects it and Ctrl+C copies it. So in the
// scrolling dialog.
TEST(QtDialogServiceOnAScreen, MessagesCopyFromTheKeyboard)
{
    if (!inChildRun())
        GTEST_SKIP() << "the child of QtDialogServiceScreens.MessagesCopyFromTheKeyboard";
    MessageDialogRequest request;
    request.message = QStringLiteral("The file \"<b>bold</b> & x.2da\" could not be saved.");
    request.explanation = QStringLiteral("/home/player/Documents/override/<b>bold</b> & x.2da: no room left");
    request.icon = DialogIcon::Stop;
    const QString whole = request.message + QStringLiteral("\n\n") + request.explanation;
    const auto copyIn = [](QWidget* at) {
        QApplication::clipboard()->clear();
        QTest::keyClick(at, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    };
    showAndCheck(request, [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<QMessageBox*>(&dialog), nullptr);
        QWidget* focus = dialog.focusWidget();
        ASSERT_NE(qobject_cast<QAbstractButton*>(focus), nullptr) << "the button is not where the focus starts";
        EXPECT_EQ(copyIn(focus), whole);
        // Tab on to each text in turn, select it whole and copy it.
        for (const auto& [name, expected] : {std::pair{"qt_msgbox_label", request.message},
                                             std::pair{"qt_msgbox_informativelabel", request.explanation}}) {
            SCOPED_TRACE(name);
            auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr);
            for (int tabs = 0; tabs < 8 && dialog.focusWidget() != label; ++tabs)
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(dialog.focusWidget(), label) << "Tab does not reach the text";
            if (!label->hasSelectedText())
                EXPECT_EQ(copyIn(label), whole);  // nothing selected yet: the whole message
            QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(label->selectedText(), expected);
            EXPECT_EQ(copyIn(label), expected);
        }
    });
    // The scrolling dialog: Ctrl+C on its button copies the whole text too.
    request.message = QStringLiteral("The file \"%1.2da\" could not be saved.").arg(lettersOf(241));
    showAndCheck(request, [&](QDialog& dialog) {
        auto* long_ = qobject_cast<LongMessageDialog*>(&dialog);
        ASSERT_NE(long_, nullptr);
        const QString text = request.message + QStringLiteral("\n\n") + request.explanation;
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            EXPECT_EQ(copyIn(button), text);
        QPlainTextEdit* field = long_->messageField();
        EXPECT_EQ(copyIn(field), text);
        expectCopied(*field, text);
    });
}

namespace {
// Runs one child test on an offscreen screen of each laptop size.
void runOnLaptopScreens(const QString& childTest)
{
    for (const QSize size : {QSize(1366, 768), QSize(1280, 720)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        const ChildRun run = runChildTest(childTest, onOffscreenScreen(size, config.path()));
        EXPECT_TRUE(run.passed()) << run.output.toStdString();
    }
}
} // namespace

TEST(QtDialogServiceScreens, LongWrappedReportScrolls)
{
    runOnLaptopScreens(QStringLiteral("QtDialogServiceOnAScreen.WrappedReportScrollsAndAShortFailureDoesNot"));
}

TEST(QtDialogServiceScreens, LongNamesShowWhole)
{
    runOnLaptopScreens(QStringLiteral("QtDialogServiceOnAScreen.LongNamesShowWholeAndCanBeCopied"));
}

TEST(QtDialogServiceScreens, ChoosesTheDialogThatShowsTheWholeText)
{
    runOnLaptopScreens(QStringLiteral("QtDialogServiceOnAScreen.AMessageABoxShowsWholeIsABox"));
}

TEST(QtDialogServiceScreens, TheScrollingDialogIsAsTallAsItsText)
{
    runOnLaptopScreens(QStringLiteral("QtDialogServiceOnAScreen.TheScrollingDialogIsAsTallAsItsText"));
}

TEST(QtDialogServiceScreens, MessagesShowTheirTextAsWritten)
{
    runOnLaptopScreens(QStringLiteral("QtDialogServiceOnAScreen.MessagesShowTheirTextAsWritten"));
}

TEST(QtDialogServiceScreens, MessagesCopyFromTheKeyboard)
{
    runOnLaptopScreens(QStringLiteral("QtDialogServiceOnAScreen.MessagesCopyFromTheKeyboard"));
    // And under a window manager, where the box takes the keyboard as a user meets it.
    const VirtualDisplay display(QSize(1024, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const ChildRun run = runChildTest(QStringLiteral("QtDialogServiceOnAScreen.MessagesCopyFromTheKeyboard"), onDisplay(display));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

TEST(QtDialogServiceScreens, EveryMessageStaysOnTheScreen)
{
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const VirtualDisplay display(size);
        if (!display.ready())
            GTEST_SKIP() << display.whyNot().toStdString();
        const ChildRun run = runChildTest(QStringLiteral("QtDialogServiceOnAScreen.EveryMessageStaysOnTheScreen"),
                                          onDisplay(display));
        EXPECT_TRUE(run.passed()) << run.output.toStdString();
    }
}

namespace {
QFileDialog* shownChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Works the open chooser once it shows.
void onOpenChooser(const std::function<void(QFileDialog&)>& work)
{
    QTimer::singleShot(0, [work] {
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = shownChooser()) != nullptr; }, 5000);
        if (!dialog) {
            ADD_FAILURE() << "no open chooser appeared";
            return;
        }
        work(*dialog);
    });
}

QStringList comboItems(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// The names the chooser lists in its folder once it lists `known` (or gives up).
QStringList listed(QFileDialog& dialog, const QString& known)
{
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    const auto names = [view] {
        QStringList out;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            out << view->model()->index(row, 0, root).data().toString();
        return out;
    };
    (void)QTest::qWaitFor([&] { return names().contains(known); }, 3000);
    return names();
}
} // namespace

// The filters show as the request gives them, the first chosen at first; the
// user picks talk tables and sees the folder's tables, upper-case names too;
// the next time the chooser opens, talk tables are chosen again.
TEST(QtDialogServiceScreens, OpenChooserShowsItsFiltersAndBringsBackTheLastOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"dialog.tlk", "CUSTOM.TLK", "spells.2da"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList filters{QStringLiteral("Game files (*.2da *.tlk)"), QStringLiteral("2DA tables (*.2da *.3da)"),
                              QStringLiteral("Talk tables (*.tlk)"), QStringLiteral("All Files (*)")};
    FileDialogRequest request;
    request.chooser = QStringLiteral("FileOpen");
    request.startFolder = folder.path();
    request.filter = filters.join(QStringLiteral(";;"));
    QtDialogService dialogs;

    QStringList shown;
    QString first;
    QStringList tables;
    onOpenChooser([&](QFileDialog& dialog) {
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        shown = comboItems(*types);
        first = types->currentText();
        dialog.selectNameFilter(filters.at(2));  // as the user picks it in the list
        emit dialog.filterSelected(filters.at(2));
        tables = listed(dialog, QStringLiteral("dialog.tlk"));
        dialog.reject();
    });
    EXPECT_EQ(dialogs.chooseOpenFile(request), std::nullopt);
    EXPECT_EQ(shown, filters);
    EXPECT_EQ(first, filters.at(0));
    EXPECT_TRUE(tables.contains(QStringLiteral("dialog.tlk"))) << tables.join(u',').toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("CUSTOM.TLK"))) << tables.join(u',').toStdString();
    EXPECT_FALSE(tables.contains(QStringLiteral("spells.2da"))) << tables.join(u',').toStdString();

    QString again;
    onOpenChooser([&](QFileDialog& dialog) {
        again = dialog.selectedNameFilter();
        dialog.selectFile(folder.filePath(QStringLiteral("dialog.tlk")));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(dialogs.chooseOpenFile(request), std::optional<QString>(folder.filePath(QStringLiteral("dialog.tlk"))));
    EXPECT_EQ(again, filters.at(2));
}

// Every chooser's title shows as written, a name with Qt's modified-mark
// placeholder too; such a title keeps to Qt's own chooser, which reads it back.
TEST(QtDialogServiceScreens, ChoosersShowTheirTitlesAsWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QtDialogService dialogs;
    enum class Kind { Open, Save, Folder, HiddenFolder };
    for (const QString& title : {QStringLiteral("Compare skills[*]v2.2da with"), QStringLiteral("[*]"),
                                 QStringLiteral("Open a <b>table</b> & more"), QString()}) {
        for (const Kind kind : {Kind::Open, Kind::Save, Kind::Folder, Kind::HiddenFolder}) {
            SCOPED_TRACE(title.toStdString() + " kind " + std::to_string(int(kind)));
            FileDialogRequest request;
            request.chooser = QStringLiteral("TitleCheck");
            request.title = title;
            request.startFolder = folder.path();
            request.showHidden = kind == Kind::HiddenFolder;
            QString shown;
            QString handed;
            bool own = false;
            onOpenChooser([&](QFileDialog& dialog) {
                (void)QTest::qWaitForWindowExposed(&dialog);
                shown = WindowTitle::shown(dialog);
                handed = dialog.windowHandle() ? dialog.windowHandle()->title() : QString();
                own = dialog.testOption(QFileDialog::DontUseNativeDialog);
                dialog.reject();
            });
            switch (kind) {
            case Kind::Open:
                EXPECT_EQ(dialogs.chooseOpenFile(request), std::nullopt);
                break;
            case Kind::Save:
                EXPECT_EQ(dialogs.chooseSaveFile(request), std::nullopt);
                break;
            case Kind::Folder:
            case Kind::HiddenFolder:
                EXPECT_EQ(dialogs.chooseFolder(request), std::nullopt);
                break;
            }
            EXPECT_EQ(shown, title);
            if (!title.isEmpty())
                EXPECT_EQ(handed, title);
            if (title.contains(QStringLiteral("[*]")))
                EXPECT_TRUE(own);
        }
    }
}
