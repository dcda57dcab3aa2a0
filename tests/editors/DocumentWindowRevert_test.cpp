// Revert to Saved as a user meets it in the text and 2DA windows: a revert
// whose read fails (a Save As into a folder the user cannot write never made
// the file; the file went, became a folder or holds no table) says why and
// leaves the edits and the edited mark, so Close still asks.
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/TwoDayerModel.h"
#include "editors/WindDoc2DA.h"
#include "support/LockedFolder.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace wg {
namespace {

const QByteArray kTable = QByteArrayLiteral("2DA V2.0\n\n   Label  Name\n0  fire   12\n1  bolt   5\n");
const QByteArray kScript = QByteArrayLiteral("void main()\r\n{\r\n}\r\n");

// One kind of document: its file, how the user edits it, and what it shows.
struct Kind {
    const char* name;
    const char* file;
    QByteArray bytes;
    std::function<void(DocumentWindow&)> edit;
    std::function<QString(DocumentWindow&)> shown;
};

void typeAtTheEnd(DocumentWindow& window)
{
    auto* field = window.findChild<QPlainTextEdit*>(QStringLiteral("FldText"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("// mine"));
}

QString fieldText(DocumentWindow& window)
{
    auto* field = window.findChild<QPlainTextEdit*>(QStringLiteral("FldText"));
    return field ? field->toPlainText() : QString();
}

void renameTheFirstRow(DocumentWindow& window)
{
    auto* table = qobject_cast<WindDoc2DA*>(&window);
    ASSERT_NE(table, nullptr);
    TwoDayerModel* model = table->gridModel();
    ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("mine"), Qt::EditRole));
}

QString firstRow(DocumentWindow& window)
{
    auto* table = qobject_cast<WindDoc2DA*>(&window);
    return table ? table->gridModel()->index(0, 1).data().toString() : QString();
}

const Kind kKinds[] = {
    {"script", "script.nss", kScript, typeAtTheEnd, fieldText},
    {"table", "spells.2da", kTable, renameTheFirstRow, firstRow},
};

class DocumentWindowRevert : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
    }
    // The kind's file opened and shown, edited as the user edits it.
    DocumentWindow* openEdited(const Kind& kind, const QString& path)
    {
        DocumentController::OpenDocument(path);
        DocumentWindow* window = DocumentController::CurrentDocument();
        if (!window)
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        kind.edit(*window);
        return window->IsDocumentEdited() ? window : nullptr;
    }
    // Close asks whether to save; cancelled, the window stays with its edits.
    static void closeAsksAndKeeps(DocumentWindow* window, const Kind& kind, const QString& edited)
    {
        const QPointer<DocumentWindow> kept(window);
        dialogs().reset();
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.at(0).text, QStringLiteral("Do you want to save changes to this document before closing?"));
        ASSERT_FALSE(kept.isNull());
        EXPECT_EQ(kind.shown(*window), edited);
    }
};

TEST_F(DocumentWindowRevert, AfterAFailedSaveAsTheRevertSaysWhyAndKeepsTheEdits)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        dialogs().reset();
        const QString opened = makeFile(QString::fromLatin1(kind.file), kind.bytes);
        const QString folder = root() + QStringLiteral("locked");
        ASSERT_TRUE(QDir().mkpath(folder));
        DocumentWindow* window = openEdited(kind, opened);
        ASSERT_NE(window, nullptr);
        const QString edited = kind.shown(*window);
        const QString copy = folder + QStringLiteral("/copy") + QFileInfo(opened).suffix().prepend(u'.');
        {
            const LockedFolder locked(folder);
            if (!locked.ok())
                GTEST_SKIP() << "no folder can be locked here";
            dialogs().answer(copy);
            ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSaveAs")));
        }
        ASSERT_EQ(dialogs().asked.size(), 2);  // the chooser, then why the save failed
        EXPECT_EQ(dialogs().asked.at(1).kind, QStringLiteral("message"));
        EXPECT_TRUE(dialogs().asked.at(1).text.contains(QStringLiteral("copy."))) << dialogs().asked.at(1).text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy));
        // The chosen file stays the document's file, the title the old one.
        EXPECT_EQ(window->file(), copy);
        EXPECT_EQ(window->title(), QString::fromLatin1(kind.file));

        dialogs().reset();
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileRevertToSaved")));
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.at(0).kind, QStringLiteral("message"));
        EXPECT_EQ(dialogs().asked.at(0).text, QStringLiteral("The file \"copy") + QFileInfo(copy).suffix().prepend(u'.')
                                                  + QStringLiteral("\" could not be read: No such file or directory."));
        EXPECT_EQ(kind.shown(*window), edited);
        EXPECT_TRUE(window->IsDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(window->title(), QString::fromLatin1(kind.file));
        EXPECT_EQ(readFile(opened), kind.bytes);
        closeAsksAndKeeps(window, kind, edited);
        window->SetDocumentEdited(false);
        window->close();
    }
}

// The document's own file can no longer be read: gone, a folder or a named
// pipe in its place (never opened, so nothing waits for a writer), or (for
// the table) text that holds no table, which is asked about first and read.
TEST_F(DocumentWindowRevert, ARevertWhoseReadFailsKeepsTheEdits)
{
    struct Case {
        const char* name;
        const Kind& kind;
        std::function<void(const QString&)> spoil;
        QString told;  ///< %1: the file's path
    };
    const auto remove = [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); };
    const auto folder = [](const QString& path) { ASSERT_TRUE(QFile::remove(path) && QDir().mkdir(path)); };
    const auto pipe = [](const QString& path) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const auto junk = [](const QString& path) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write("not a table\n") > 0);
    };
    const Case cases[] = {
        {"script gone", kKinds[0], remove, QStringLiteral("The file \"script.nss\" could not be read: No such file or directory.")},
        {"script now a folder", kKinds[0], folder, QStringLiteral("The file \"script.nss\" could not be read: it is a folder.")},
        {"script now a pipe", kKinds[0], pipe, QStringLiteral("The file \"script.nss\" could not be read: it is not a regular file.")},
        {"table now a pipe", kKinds[1], pipe, QStringLiteral("The file \"spells.2da\" could not be read: it is not a regular file.")},
        {"table gone", kKinds[1], remove, QStringLiteral("The file \"spells.2da\" could not be read: No such file or directory.")},
        {"table holds none", kKinds[1], junk, QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().reset();
        const QString path = makeFile(QStringLiteral("%1/").arg(++n) + QString::fromLatin1(c.kind.file), c.kind.bytes);
        DocumentWindow* window = openEdited(c.kind, path);
        ASSERT_NE(window, nullptr);
        const QString edited = c.kind.shown(*window);
        c.spoil(path);
        const bool readable = QFileInfo(path).isFile();
        if (readable)
            dialogs().answer(DialogButton::Action);  // "&Revert"
        ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileRevertToSaved")));
        ASSERT_EQ(dialogs().asked.size(), readable ? 2 : 1);
        EXPECT_EQ(dialogs().asked.last().text, c.told.contains(u"%1") ? c.told.arg(path) : c.told);
        EXPECT_EQ(c.kind.shown(*window), edited);
        EXPECT_TRUE(window->IsDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(window->title(), QString::fromLatin1(c.kind.file));
        closeAsksAndKeeps(window, c.kind, edited);
        window->SetDocumentEdited(false);
        window->close();
    }
}

} // namespace
} // namespace wg
