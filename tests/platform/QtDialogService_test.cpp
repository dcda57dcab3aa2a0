#include "platform/gui/QtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>


using namespace wg;

namespace {
QMessageBox* openMessageBox()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return box;
    // Offscreen, a shown box is not always made the active modal widget.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Clicks the button of that caption once the message box is open, retrying
// a bounded number of times; if the box never shows its button, it closes the
// box so that the test fails instead of hanging.
void clickWhenShown(const QString& caption, int triesLeft = 50)
{
    QTimer::singleShot(triesLeft == 50 ? 0 : 20, [caption, triesLeft] {
        QMessageBox* box = openMessageBox();
        if (box) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == caption) {
                    button->click();
                    return;
                }
            }
        }
        if (triesLeft > 0) {
            clickWhenShown(caption, triesLeft - 1);
        } else if (box) {
            ADD_FAILURE() << "no button " << caption.toStdString();
            box->done(-1);
        } else {
            ADD_FAILURE() << "no message box appeared";
        }
    });
}
} // namespace

TEST(QtDialogService, ShowMessageNamesTheButtonClicked)
{
    MessageDialogRequest request;
    request.title = QStringLiteral("Unsaved changes");
    request.message = QStringLiteral("Save changes to \"spells.2da\" before closing?");
    request.explanation = QStringLiteral("Your changes will be lost if you don't save them.");
    request.icon = DialogIcon::Caution;
    request.actionCaption = QStringLiteral("Save");
    request.cancelCaption = QStringLiteral("Cancel");
    request.alternateCaption = QStringLiteral("Don't Save");

    struct Case { QString caption; DialogButton expected; };
    const Case cases[] = {
        {QStringLiteral("Save"), DialogButton::Action},
        {QStringLiteral("Don't Save"), DialogButton::Alternate},
        {QStringLiteral("Cancel"), DialogButton::Cancel},
    };
    QtDialogService dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        clickWhenShown(c.caption);
        EXPECT_EQ(dialogs.showMessage(request), c.expected);
    }
}

TEST(QtDialogService, ShowMessageWithOnlyAnActionButton)
{
    MessageDialogRequest request;
    request.message = QStringLiteral("Done.");
    QtDialogService dialogs;
    clickWhenShown(QStringLiteral("OK"));
    EXPECT_EQ(dialogs.showMessage(request), DialogButton::Action);
}
