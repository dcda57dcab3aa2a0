#include "platform/gui/QtDialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>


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

namespace {
// The open folder chooser, or nullptr.
QFileDialog* openFolderChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The names the chooser's list shows for its current folder, once it lists `known`.
QStringList listedNames(QFileDialog& dialog, const QString& known)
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
    (void)QTest::qWaitFor([&] { return names().contains(known); }, 5000);
    return names();
}
} // namespace

TEST(QtDialogService, FolderChooserListsDotFoldersOnlyWhenAsked)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".wine/drive_c")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Games")));
    QtDialogService dialogs;
    for (const bool showHidden : {false, true}) {
        SCOPED_TRACE(showHidden ? "dot-folders asked for" : "plain chooser");
        QStringList listed;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            (void)QTest::qWaitFor([&] { return (dialog = openFolderChooser()) != nullptr; }, 5000);
            ASSERT_NE(dialog, nullptr);
            listed = listedNames(*dialog, QStringLiteral("Games"));
            if (showHidden) {
                dialog->setDirectory(home.path() + QStringLiteral("/.wine"));  // as a double click enters it
                static_cast<QDialog*>(dialog)->accept();  // the chooser's own accept, as its button runs it
            } else {
                dialog->reject();
            }
        });
        FileDialogRequest request;
        request.title = QStringLiteral("Neverwinter Nights 2 Folder");
        request.startFolder = home.path();
        request.showHidden = showHidden;
        const std::optional<QString> chosen = dialogs.chooseFolder(request);
        EXPECT_TRUE(listed.contains(QStringLiteral("Games"))) << listed.join(u',').toStdString();
        EXPECT_EQ(listed.contains(QStringLiteral(".wine")), showHidden) << listed.join(u',').toStdString();
        if (showHidden)
            EXPECT_EQ(chosen, std::optional<QString>(home.path() + QStringLiteral("/.wine/")));
        else
            EXPECT_EQ(chosen, std::nullopt);
    }
}
