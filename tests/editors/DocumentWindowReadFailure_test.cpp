// The text and 2DA windows as a user meets a disk with a bad stretch, or a
// share that drops mid-read: a read that fails part-way, or ends before the
// file's size, never shows the first part of the file as the whole (for Save
// to write it over the rest). Open is refused with the system's reason;
// Revert leaves the document, its title and edited mark; a read the system
// splits into short ones is continued and shows every byte.
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/TwoDayerModel.h"
#include "editors/WindDoc2DA.h"
#include "editors/WindDocCFG.h"
#include "support/ReadFault.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <cstring>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace wg {
namespace {

using test::ReadFault;

const QString kEio = QString::fromLocal8Bit(std::strerror(EIO));

// A text of `lines` numbered lines, so any part of it shows which part.
QByteArray numberedLines(int lines, const char* prefix)
{
    QByteArray out;
    for (int i = 0; i < lines; ++i)
        out += prefix + QByteArray::number(i) + QByteArray(40, '-') + "\r\n";
    return out;
}

QByteArray bigTable(int rows)
{
    QByteArray out = "2DA V2.0\n\n   Label  Name\n";
    for (int i = 0; i < rows; ++i)
        out += QByteArray::number(i) + "  row" + QByteArray::number(i) + "   " + QByteArray::number(i * 3) + "\n";
    return out;
}

struct Kind {
    const char* name;
    const char* file;
    QByteArray bytes;
    std::function<QString(DocumentWindow&)> shown;
    std::function<void(DocumentWindow&)> edit;
    QString told;  ///< %1: the file's path
};

QPlainTextEdit* textField(DocumentWindow& window) { return window.findChild<QPlainTextEdit*>(QStringLiteral("FldText")); }

QString fieldText(DocumentWindow& window)
{
    QPlainTextEdit* field = textField(window);
    return field ? field->toPlainText() : QString();
}

void typeAtTheEnd(DocumentWindow& window)
{
    QPlainTextEdit* field = textField(window);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("; mine"));
}

QString tableShown(DocumentWindow& window)
{
    auto* table = qobject_cast<WindDoc2DA*>(&window);
    if (!table)
        return {};
    TwoDayerModel* model = table->gridModel();
    return QString::number(model->rowCount()) + u'|' + model->index(0, 1).data().toString() + u'|'
           + model->index(model->rowCount() - 1, 1).data().toString();
}

void renameTheFirstRow(DocumentWindow& window)
{
    auto* table = qobject_cast<WindDoc2DA*>(&window);
    ASSERT_NE(table, nullptr);
    TwoDayerModel* model = table->gridModel();
    ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("mine"), Qt::EditRole));
}

const QString kTextTold = QStringLiteral("The file \"%2\" could not be read: ") + kEio + u'.';

const Kind kKinds[] = {
    {"plain text", "notes.txt", numberedLines(27000, "line "), fieldText, typeAtTheEnd, kTextTold},
    {"settings", "nwn.ini", numberedLines(3000, "Key") , fieldText, typeAtTheEnd, kTextTold},
    {"script", "script.nss", numberedLines(3000, "// line "), fieldText, typeAtTheEnd, kTextTold},
    {"table", "placeables.2da", bigTable(20000), tableShown, renameTheFirstRow, kTextTold},
};

class DocumentWindowReadFailure : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
    }
    static QString told(const Kind& kind, const QString& path)
    {
        return QString(kind.told).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), QFileInfo(path).fileName());
    }
    DocumentWindow* openShown(const QString& path)
    {
        DocumentController::OpenDocument(path);
        DocumentWindow* window = DocumentController::CurrentDocument();
        if (!window || window->file() != path)
            return nullptr;
        window->show();
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
};

// Open with the read failing in the middle of the file, near its start or at
// its last byte, the system refusing or the file ending early: refused, with
// the reason, and no window shows part of the file.
TEST_F(DocumentWindowReadFailure, OpenIsRefusedWithTheReason)
{
    int n = 0;
    for (const Kind& kind : kKinds) {
        for (const ReadFault::Kind fault : {ReadFault::Error, ReadFault::Short}) {
            const qint64 size = kind.bytes.size();
            for (const qint64 at : {qint64(1), size * 3 / 10, size - 1}) {
                SCOPED_TRACE(testing::Message() << kind.name << ", kind " << fault << " at " << at);
                const QString path = makeFile(QStringLiteral("%1/").arg(++n) + QString::fromLatin1(kind.file), kind.bytes);
                dialogs().reset();
                {
                    const ReadFault failing(path, at, fault);
                    DocumentController::OpenDocument(path);
                    EXPECT_GT(failing.hits(), 0);
                }
                ASSERT_FALSE(dialogs().asked.isEmpty());
                EXPECT_EQ(dialogs().asked.last().text, told(kind, path));
                DocumentWindow* shown = DocumentController::CurrentDocument();
                EXPECT_TRUE(!shown || shown->file() != path || !shown->DocumentDidLoad());
                if (shown && shown->file() == path) {
                    shown->SetDocumentEdited(false);
                    shown->close();
                }
                EXPECT_EQ(readFile(path), kind.bytes);
            }
        }
    }
}

// Every byte the file's size promised came, and only the read past its end
// (looking for growth) fails or ends: the file opens whole, unrefused.
TEST_F(DocumentWindowReadFailure, AFailurePastTheLastByteOpensTheFileWhole)
{
    int n = 0;
    for (const Kind& kind : kKinds) {
        for (const ReadFault::Kind fault : {ReadFault::Error, ReadFault::Short}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", kind " << fault);
            const QString path = makeFile(QStringLiteral("e%1/").arg(++n) + QString::fromLatin1(kind.file), kind.bytes);
            dialogs().reset();
            DocumentWindow* window = nullptr;
            {
                const ReadFault failing(path, kind.bytes.size(), fault);
                window = openShown(path);
            }
            EXPECT_TRUE(dialogs().asked.isEmpty()) << dialogs().asked.value(0).text.toStdString();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->DocumentDidLoad());
            EXPECT_FALSE(kind.shown(*window).isEmpty());
            window->SetDocumentEdited(false);
            window->close();
        }
    }
}

// Revert with the read failing: the edits, the title and the edited mark stay,
// so Close still asks; once the disk reads again, Revert reads the file whole.
TEST_F(DocumentWindowReadFailure, RevertKeepsTheDocumentTitleAndEditedMark)
{
    int n = 0;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const QString path = makeFile(QStringLiteral("r%1/").arg(++n) + QString::fromLatin1(kind.file), kind.bytes);
        DocumentWindow* window = openShown(path);
        ASSERT_NE(window, nullptr);
        const QString whole = kind.shown(*window);
        kind.edit(*window);
        ASSERT_TRUE(window->IsDocumentEdited());
        const QString edited = kind.shown(*window);
        const QString title = window->windowTitle();
        {
            const ReadFault failing(path, kind.bytes.size() / 2, ReadFault::Error);
            dialogs().reset();
            dialogs().answer(DialogButton::Action);  // "&Revert"
            ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileRevertToSaved")));
            ASSERT_EQ(dialogs().asked.size(), 2);
            EXPECT_EQ(dialogs().asked.at(1).text, told(kind, path));
        }
        EXPECT_EQ(kind.shown(*window), edited);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(window->IsDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());
        {
            const ReadFault split(path, 4096, ReadFault::Split);
            dialogs().reset();
            dialogs().answer(DialogButton::Action);
            ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileRevertToSaved")));
            EXPECT_EQ(dialogs().asked.size(), 1);
            EXPECT_GT(split.hits(), 0);
        }
        EXPECT_EQ(kind.shown(*window), whole);
        EXPECT_FALSE(window->IsDocumentEdited());
        window->close();
    }
}

// A settings window (INI): the settings file that cannot be read whole is
// refused with the reason, and the settings shown stay.
// The placeholder of a kind without its own window reads nothing, yet a file
// that is gone, a folder or a named pipe (never waited on) is refused with the
// reason as every window refuses it, not shown as a document.
TEST_F(DocumentWindowReadFailure, APlaceholderRefusesAFileThatIsNoReadableFile)
{
    const QString gone = root() + QStringLiteral("gone/dialog.tlk");
    const QString folder = root() + QStringLiteral("folder/chitin.key");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = root() + QStringLiteral("module.mod");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const struct {
        QString path;
        QString told;
    } cases[] = {
        {gone, QStringLiteral("The file \"dialog.tlk\" could not be read: there is no such file.")},
        {folder, QStringLiteral("The file \"chitin.key\" could not be read: it is a folder.")},
        {pipe, QStringLiteral("The file \"module.mod\" could not be read: it is not a regular file.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs().reset();
        DocumentController::OpenDocument(c.path);
        EXPECT_EQ(DocumentController::registeredWindow(c.path), nullptr);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.first().text, c.told);
    }
}

TEST_F(DocumentWindowReadFailure, SettingsWindowRefusesAFileItCannotReadWhole)
{
    const QByteArray settings = "[Game Options]\r\nDifficulty Level=3\r\n" + numberedLines(2000, "Other");
    const QString path = makeFile(QStringLiteral("Application/Configs/Mine.client.cfg"), settings);
    const QString told = QStringLiteral("The file \"Mine.client.cfg\" could not be read: ") + kEio + u'.';
    {
        const ReadFault failing(path, settings.size() / 2, ReadFault::Error);
        dialogs().reset();
        DocumentController::OpenDocument(path, false);
        ASSERT_FALSE(dialogs().asked.isEmpty());
        EXPECT_EQ(dialogs().asked.last().text, told);
    }
    if (DocumentWindow* refused = DocumentController::registeredWindow(path)) {
        refused->SetDocumentEdited(false);
        refused->close();
    }
    dialogs().reset();
    DocumentController::OpenDocument(path, false);
    auto* window = qobject_cast<WindDocCFG*>(DocumentController::registeredWindow(path));
    ASSERT_NE(window, nullptr) << "a player set opens in its own window";
    ASSERT_TRUE(window->DocumentDidLoad());
    const ReadFault failing(path, settings.size() / 2, ReadFault::Short);
    dialogs().reset();
    dialogs().answer(DialogButton::Action);  // "&Revert"
    ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileRevertToSaved")));
    ASSERT_EQ(dialogs().asked.size(), 2);
    EXPECT_EQ(dialogs().asked.at(1).text, told);
    EXPECT_TRUE(window->DocumentDidLoad());
    window->close();
}

} // namespace
} // namespace wg
