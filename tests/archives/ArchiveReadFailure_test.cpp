// A disk with a bad stretch, a share that drops mid-read: an archive, index or
// BIF whose read fails part-way, or ends before the bytes its size promised,
// is refused with the system's reason, never taken for the whole file. A read
// the system splits into short ones is continued. Through the classes and
// through the windows: Open refused, Revert keeping the document, Save
// refused with the file unchanged byte for byte.
#include "ArchiveWindowTestSupport.h"

#include "archives/BIF.h"
#include "archives/ERF.h"
#include "archives/KEY.h"
#include "archives/ResourceManager.h"
#include "archives/gui/WindDocERF.h"
#include "archives/gui/WindDocKEY.h"
#include "archives/gui/WindDocTLK.h"
#include "documents/DataFolder.h"
#include "platform/FileRead.h"
#include "formats/Dialogger.h"
#include "platform/RuntimeException.h"
#include "support/ActingUser.h"
#include "support/ReadFault.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <cstring>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;
using namespace Qt::StringLiterals;

namespace {

const QString kEio = QString::fromLocal8Bit(std::strerror(EIO));

QString unreadable(const QString& path) { return u"The file \""_s + QFileInfo(path).fileName() + u"\" could not be read: "_s + kEio + u'.'; }

const QList<ErfEntry> kFour = {
    {"alpha", 2017, "2DA V2.0\n"},
    {"bravo", 2009, "void main() {}"},
    {"charlie", 2027, QByteArray(3000, 'c')},
    {"delta", 10, "text"},
};

class ArchiveReadFailure : public ArchiveWindowTest {
protected:
    QString erf(const QString& name = u"peps.hak"_s)
    {
        m_erfBytes = buildErf("HAK", "V1.1", {{0, "\nA hak\n"}}, kFour);
        return writeFile(name, m_erfBytes);
    }
    // Where each part of m_erfBytes begins.
    [[nodiscard]] qint64 keyList() const { return le32At(m_erfBytes, 24); }
    [[nodiscard]] qint64 resourceList() const { return le32At(m_erfBytes, 28); }
    [[nodiscard]] qint64 data() const { return le32At(m_erfBytes, 28) + 8 * kFour.size(); }
    QByteArray m_erfBytes;
};

// Every table the archive's list is made of fails at its first byte, in its
// middle and at its last, the system refusing or the file ending early: the
// archive is refused with the reason and lists nothing. Its data failing
// refuses no Open (it is read when an entry is), and split reads give all.
TEST_F(ArchiveReadFailure, ErfWhoseListsCannotBeReadWholeIsRefused)
{
    const QString path = erf();
    const qint64 parts[] = {0, 100, 159, 160, keyList(), keyList() + 70, resourceList(), resourceList() + 31};
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        for (const qint64 at : parts) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << at);
            const ReadFault fault(path, at, kind);
            ERF archive;
            EXPECT_FALSE(archive.Read(FolderItem(path)));
            EXPECT_EQ(archive.readError(), unreadable(path));
            EXPECT_EQ(archive.getTotalRows(), 0);
            EXPECT_GT(fault.hits(), 0);
        }
    }
    {
        const ReadFault fault(path, data() + 12, ReadFault::Error);  // inside bravo's bytes
        ERF archive;
        ASSERT_TRUE(archive.Read(FolderItem(path)));
        EXPECT_EQ(archive.getTotalRows(), 4);
        // The entry whose bytes cannot be read says why; the one before reads.
        EXPECT_EQ(archive.getResDataForIndex(u"alpha.2da"_s).value(), "2DA V2.0\n");
        EXPECT_THROW((void)archive.getResDataForIndex(u"bravo.nss"_s), IOException);
    }
    const ReadFault split(path, 1, ReadFault::Split);
    ERF archive;
    ASSERT_TRUE(archive.Read(FolderItem(path))) << archive.readError().toStdString();
    EXPECT_EQ(archive.getTotalRows(), 4);
    EXPECT_EQ(archive.getResDataForIndex(u"charlie.utc"_s).value(), QByteArray(3000, 'c'));
    EXPECT_GT(split.hits(), 0);
}

// A file that really is shorter than its header says keeps today's handling:
// the entries that lie whole inside it, no read error.
TEST_F(ArchiveReadFailure, ErfReallyShorterThanItsHeaderKeepsItsWholeEntries)
{
    const QByteArray whole = buildErf("HAK", "V1.1", {}, kFour);
    const QString path = writeFile(u"short.hak"_s, whole.first(le32At(whole, 28) + 8 * 2));
    ERF archive;
    EXPECT_TRUE(archive.Read(FolderItem(path)));
    EXPECT_TRUE(archive.readError().isEmpty());
}

// The window: Open refused with the reason, Revert keeping the imports, the
// title and the edited mark, and a Save that cannot read an entry it must copy
// (or an imported file) refused, the archive unchanged byte for byte.
TEST_F(ArchiveReadFailure, ErfWindowRefusesOpenRevertAndSave)
{
    const QString path = erf();
    {
        const ReadFault fault(path, keyList() + 3, ReadFault::Error);
        dialogs().reset();
        WindDocERF window;
        window.Constructor(path, nullptr);
        EXPECT_FALSE(window.DocumentDidLoad());
        EXPECT_EQ(window.resourceModel()->count(), 0);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked[0].text, unreadable(path));
        window.SetDocumentEdited(false);
    }
    auto* window = open<WindDocERF>(path);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QString imported = writeFile(u"in/new.txt"_s, "imported");
    window->ImportFile({FolderItem(imported)});
    ASSERT_TRUE(window->IsDocumentEdited());
    const QString title = window->windowTitle();
    const QStringList shown = names(*window->resourceModel());
    {
        const ReadFault fault(path, resourceList() + 2, ReadFault::Short);
        dialogs().reset();
        dialogs().answer(DialogButton::Action);  // "&Revert"
        ASSERT_TRUE(window->handleMenuCommand(u"FileRevertToSaved"_s));
        ASSERT_EQ(dialogs().asked.size(), 2);
        EXPECT_EQ(dialogs().asked.at(1).text, unreadable(path));
        EXPECT_EQ(names(*window->resourceModel()), shown);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(window->IsDocumentEdited());
    }
    struct SaveCase {
        const char* name;
        QString file;
        qint64 at;
        QString told;
    };
    const SaveCase saves[] = {
        {"an untouched entry's bytes", path, data() + 40, unreadable(path)},
        {"the imported file", imported, 3, path + u": "_s + unreadable(imported)},
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(c.name);
        for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
            {
                const ReadFault fault(c.file, c.at, kind);
                dialogs().reset();
                window->SaveDocument();
                ASSERT_EQ(dialogs().asked.size(), 1);
                EXPECT_EQ(dialogs().asked.at(0).text, c.told);
                EXPECT_TRUE(window->IsDocumentEdited());
            }
            EXPECT_EQ(readFile(path), m_erfBytes);
        }
    }
    // Split reads are continued: the save writes every entry.
    {
        const ReadFault split(path, 7, ReadFault::Split);
        dialogs().reset();
        window->SaveDocument();
        EXPECT_TRUE(dialogs().asked.isEmpty());
        EXPECT_FALSE(window->IsDocumentEdited());
    }
    ERF saved;
    ASSERT_TRUE(saved.Read(FolderItem(path)));
    EXPECT_EQ(saved.getTotalRows(), 5);
    EXPECT_EQ(saved.getResDataForIndex(u"charlie.utc"_s).value(), QByteArray(3000, 'c'));
    EXPECT_EQ(saved.getResDataForIndex(u"new.txt"_s).value(), "imported");
    window->close();
}

// The talk-table window: a table whose header cannot be read is not opened;
// a Revert that cannot read it keeps the edit, the title and the edited mark;
// a Save that cannot read the entries it must copy is refused, the file
// unchanged byte for byte, and says why.
TEST_F(ArchiveReadFailure, TalkTableWindowRefusesOpenRevertAndSave)
{
    QStringList texts;
    for (int i = 1; i < 400; ++i)
        texts.append(u"entry %1 "_s.arg(i) + QString(i % 9 * 300 + 500, u'x'));  // more than a read window
    const QString path = talkTable(u"dialog.tlk"_s, texts);
    const QByteArray bytes = readFile(path);
    {
        const ReadFault fault(path, 8, ReadFault::Error);
        dialogs().reset();
        WindDocTLK window;
        window.Constructor(path, nullptr);
        EXPECT_FALSE(window.DocumentDidLoad());
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked[0].text, unreadable(path));
        window.SetDocumentEdited(false);
    }
    auto* window = open<WindDocTLK>(path);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* field = window->findChild<QPlainTextEdit*>(u"FldText"_s);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, u" more"_s);
    ASSERT_TRUE(window->IsDocumentEdited());
    const QString edited = window->getContents();
    const QString title = window->windowTitle();
    {
        const ReadFault fault(path, 0, ReadFault::Short);
        dialogs().reset();
        dialogs().answer(DialogButton::Action);  // "&Revert"
        ASSERT_TRUE(window->handleMenuCommand(u"FileRevertToSaved"_s));
        ASSERT_EQ(dialogs().asked.size(), 2);
        EXPECT_EQ(dialogs().asked.at(1).text, unreadable(path));
        EXPECT_EQ(window->getContents(), edited);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(window->IsDocumentEdited());
    }
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        {
            const ReadFault fault(path, bytes.size() - 3000, kind);
            dialogs().reset();
            window->SaveDocument();
            ASSERT_FALSE(dialogs().asked.isEmpty());
            EXPECT_EQ(dialogs().asked.last().text, unreadable(path));
            EXPECT_TRUE(window->IsDocumentEdited());
        }
        EXPECT_EQ(readFile(path), bytes);
    }
    window->SetDocumentEdited(false);
    window->close();
}

// A text whose read fails is told each time it is shown, its field closed,
// never shown empty as the entry's text; the failure is no change of the
// file: once the disk reads again the entry shows and a save works. An Open
// whose own reads fail (its texts looked at late in the file) is refused.
TEST_F(ArchiveReadFailure, TalkTableWindowTellsAnUnreadTextAndReadsAgainOnceItCan)
{
    QStringList texts;
    for (int i = 1; i < 400; ++i)
        texts.append(u"entry %1 "_s.arg(i) + QString(i % 9 * 300 + 500, u'x'));
    const QString path = talkTable(u"dialog.tlk"_s, texts);
    const QByteArray bytes = readFile(path);
    const qint64 strings = le32At(bytes, 16);
    auto textAt = [&](int i) { return strings + le32At(bytes, 20 + 40 * i + 28); };

    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        SCOPED_TRACE(testing::Message() << "open, kind " << kind);
        const ReadFault fault(path, bytes.size() - 100, kind);
        dialogs().reset();
        WindDocTLK window;
        window.Constructor(path, nullptr);
        EXPECT_FALSE(window.DocumentDidLoad());
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked[0].text, unreadable(path));
        window.SetDocumentEdited(false);
    }

    auto* window = open<WindDocTLK>(path);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* field = window->findChild<QPlainTextEdit*>(u"FldText"_s);
    auto* offset = window->findChild<QLineEdit*>(u"EditOffset"_s);
    ASSERT_TRUE(field && offset);
    auto show = [&](int i) {
        offset->setText(QString::number(i));
        window->EditOffset_LostFocus();
        return field->toPlainText();
    };
    {
        const ReadFault fault(path, textAt(200) + 10, ReadFault::Error);
        for (const int entry : {200, 201}) {
            SCOPED_TRACE(entry);
            dialogs().reset();
            EXPECT_TRUE(show(entry).isEmpty());
            EXPECT_FALSE(field->isEnabled());
            ASSERT_EQ(dialogs().asked.size(), 1);
            EXPECT_EQ(dialogs().asked[0].text, unreadable(path));
        }
        EXPECT_FALSE(window->IsDocumentEdited());
    }
    dialogs().reset();
    EXPECT_EQ(show(200), texts[199]);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(dialogs().asked.isEmpty());

    EXPECT_EQ(show(10), texts[9]);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, u" more"_s);
    ASSERT_TRUE(window->IsDocumentEdited());
    {
        const ReadFault fault(path, textAt(300), ReadFault::Error);
        dialogs().reset();
        window->SaveDocument();
        ASSERT_FALSE(dialogs().asked.isEmpty());
        EXPECT_EQ(dialogs().asked.last().text, unreadable(path));
        EXPECT_TRUE(window->IsDocumentEdited());
    }
    EXPECT_EQ(readFile(path), bytes);
    dialogs().reset();
    window->SaveDocument();
    EXPECT_TRUE(dialogs().asked.isEmpty()) << dialogs().asked.value(0).text.toStdString();
    EXPECT_FALSE(window->IsDocumentEdited());
    window->close();

    Dialogger saved;
    ASSERT_TRUE(saved.openTLKFile(FolderItem(path)));
    for (int i = 1; i < 400; ++i)
        ASSERT_EQ(saved.GetStringForIndex(i), i == 10 ? texts[i - 1] + u" more"_s : texts[i - 1]) << "entry " << i;
}

// A KEY whose header, BIF table, BIF names or key table cannot be read whole
// is refused with the reason; a BIF whose resource cannot be read says why in
// the export, and writes no file for it.
TEST_F(ArchiveReadFailure, KeyAndBifReadsThatFailAreRefused)
{
    const QString bif = writeFile(u"game/data/one.bif"_s, buildBif({QByteArray("first"), QByteArray(5000, 's')}));
    const QByteArray keyBytes =
        buildKey({"data\\one.bif"}, {{"first", typeOf("txt"), 0}, {"second", typeOf("txt"), 1}});
    const QString key = writeFile(u"game/chitin.key"_s, keyBytes);
    const qint64 fileTable = le32At(keyBytes, 16);
    const qint64 keyTable = le32At(keyBytes, 20);
    for (const qint64 at : {qint64(10), fileTable + 2, fileTable + 13, keyTable + 30}) {
        SCOPED_TRACE(at);
        const ReadFault fault(key, at, ReadFault::Error);
        KEY index;
        EXPECT_FALSE(index.Read(FolderItem(key)));
        EXPECT_EQ(index.readError(), u"KEY file "_s + key + u" cannot be read: "_s + kEio);
    }
    {
        // The same through a device.
        const ReadFault fault(key, keyTable + 1, ReadFault::Short);
        QFile in(key);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        KEY index;
        EXPECT_FALSE(index.Read(in));
        EXPECT_EQ(index.readError(), kEio);
    }

    auto* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    const QString out = folder(u"out"_s);
    {
        const ReadFault fault(bif, 200, ReadFault::Error);
        exportEveryRow(window, out);
        bool told = false;
        for (const auto& asked : dialogs().asked)
            told = told || asked.text.contains(u"could not be read: "_s + kEio);
        EXPECT_TRUE(told);
    }
    EXPECT_FALSE(QFileInfo::exists(out + u"/second.txt"_s));
    window->close();

    // A BIF read through a device: nothing from part of its table or data.
    BIF direct;
    const ReadFault fault(bif, 40, ReadFault::Short);
    QFile in(bif);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(direct.Data(1, in).isEmpty());
    EXPECT_TRUE(direct.openError().contains(u"could not be read: "_s + kEio));
}

// A BIF whose resource table cannot be read (a read error inside it, its
// header whole) says the read's reason in the KEY window's export, for every
// row of it, never that the BIF is missing or damaged.
TEST_F(ArchiveReadFailure, BifWhoseResourceTableCannotBeReadSaysTheReadsReason)
{
    const QByteArray bifBytes = buildBif({QByteArray("first"), QByteArray(5000, 's')});
    const QString bif = writeFile(u"game/data/one.bif"_s, bifBytes);
    const QString key = writeFile(u"game/chitin.key"_s, buildKey({"data\\one.bif"}, {{"first", typeOf("txt"), 0},
                                                                                      {"second", typeOf("txt"), 1}}));
    const qint64 table = le32At(bifBytes, 16);
    auto* window = open<WindDocKEY>(key);
    ASSERT_NE(window, nullptr);
    const QString out = folder(u"out"_s);
    {
        const ReadFault fault(bif, table + 20, ReadFault::Error);
        exportEveryRow(window, out);
    }
    QStringList told;
    for (const auto& asked : dialogs().asked)
        told << asked.text;
    const QString all = told.join(u'\n');
    EXPECT_TRUE(all.contains(u"BIF file \"data\\one.bif\" could not be read: "_s + kEio)) << all.toStdString();
    EXPECT_FALSE(all.contains(u"missing or damaged"_s)) << all.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + u"/first.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(out + u"/second.txt"_s));
    window->close();
}

// A BIF that is there but may not be opened says the open's reason, never
// that it is missing or damaged; a missing one still says it is missing.
// Root only (acting as another user, who may not read the BIF).
TEST_F(ArchiveReadFailure, BifThatCannotBeOpenedSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const QString bif = writeFile(u"game/data/one.bif"_s, buildBif({QByteArray("first")}));
    const QString key = writeFile(u"game/chitin.key"_s, buildKey({"data\\one.bif", "data\\gone.bif"},
                                                                {{"first", typeOf("txt"), 0},
                                                                 {"other", typeOf("txt"), (1 << 20)}}));
    // The folders on the way may be passed by the other user; the BIF may not be read.
    for (const QString& folder : {root(), root() + u"game"_s, root() + u"game/data"_s})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(bif).constData(), 0), 0);
    KEY index;
    ASSERT_TRUE(index.Read(FolderItem(key)));
    ASSERT_NE(index.BifFile(0), nullptr);
    ASSERT_NE(index.BifFile(1), nullptr);
    {
        const ActingUser nobody(65534, 65534, {});
        ASSERT_TRUE(nobody.ok());
        EXPECT_TRUE(index.BifFile(0)->Data(0).isEmpty());
        EXPECT_EQ(index.BifFile(0)->openError(),
                  u"BIF file \"data\\one.bif\" cannot be opened: "_s + QString::fromLocal8Bit(std::strerror(EACCES)));
        EXPECT_TRUE(index.BifFile(1)->Data(0).isEmpty());
        EXPECT_EQ(index.BifFile(1)->openError(), QString());
    }
}

// An override file that cannot be read whole is refused, never handed out in part.
TEST_F(ArchiveReadFailure, OverrideFileThatCannotBeReadWholeIsRefused)
{
    const QString file = writeFile(u"override/abc.2da"_s, QByteArray(10000, 'o'));
    ArchiveGameLink::setNWN1Folders(root() + u"nwn"_s, root() + u"override"_s);
    const auto unset = qScopeGuard([] { ArchiveGameLink::setNWN1Folders(QString(), QString()); });
    ResourceManager manager(u"NWN1"_s);
    manager._LoadNWN1OverrideResources();
    ASSERT_EQ(manager.getResDataSize(u"abc.2da"_s), 10000);
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        const ReadFault fault(file, 4096, kind);
        try {
            (void)manager.getResData(u"abc.2da"_s);
            ADD_FAILURE() << "read in part";
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message, u"The override file \""_s + file + u"\" cannot be read: "_s + kEio);
        }
    }
    EXPECT_EQ(manager.getResData(u"abc.2da"_s), QByteArray(10000, 'o'));
}

} // namespace

// The talk-table window's comparison, chosen from the Compare menu as the user
// does: a reference version that cannot be read (no talk table, cut short, a
// read that fails at its header or part-way through its texts) is told with
// its reason, as an Open that fails is; the comparison shown before stays,
// its check mark and the entry's label included.
TEST_F(ArchiveReadFailure, AComparedTalkTableThatCannotBeReadIsToldAndTheComparisonStays)
{
    QStringList texts;
    for (int i = 1; i < 60; ++i)
        texts.append(u"entry %1 "_s.arg(i) + QString(300, u'x'));
    const QString file = talkTable(u"work/dialog.tlk"_s, texts);
    QStringList older = texts;
    older[4] = u"the older fifth"_s;
    talkTable(u"Data/good/dialog.tlk"_s, older);
    auto* window = open<WindDocTLK>(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* offset = window->findChild<QLineEdit*>(u"EditOffset"_s);
    auto* status = window->findChild<QLabel*>(u"StaticStatusMessage"_s);
    ASSERT_NE(offset, nullptr);
    ASSERT_NE(status, nullptr);
    window->CompareMenuSelect(root() + u"Data/good"_s);
    ASSERT_NE(window->ComparedDialogObject(), nullptr);
    const Dialogger* shownReference = window->ComparedDialogObject();
    const auto showFifth = [&] {
        offset->setText(u"5"_s);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(offset, &out);
        return status->text();
    };
    ASSERT_EQ(showFifth(), u"Modified"_s);

    const QByteArray whole = readFile(talkTable(u"Data/whole/dialog.tlk"_s, older));
    const QString notTable = u"TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short"_s;
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 faultAt;  ///< -1: none
        ReadFault::Kind fault;
        QString told;  ///< %1: the reference's path; empty: unreadable()
    };
    const Case cases[] = {
        {"no talk table", "just some words", -1, ReadFault::Error, notTable},
        {"cut short", whole.left(200), -1, ReadFault::Error, notTable},
        {"header unreadable", whole, 8, ReadFault::Error, QString()},
        {"texts unreadable", whole, whole.size() - 2000, ReadFault::Error, QString()},
        {"texts end early", whole, whole.size() - 2000, ReadFault::Short, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + u"Data/"_s + QString::fromLatin1(c.name);
        const QString reference = writeFile(u"Data/"_s + QString::fromLatin1(c.name) + u"/dialog.tlk"_s, c.bytes);
        std::optional<ReadFault> fault;
        if (c.faultAt >= 0)
            fault.emplace(reference, c.faultAt, c.fault);
        VersionMenuItem item(folder);
        item.EnableMenu(nullptr);
        ASSERT_TRUE(item.Enabled());
        dialogs().reset();
        item.Action(nullptr);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked[0].icon, DialogIcon::Caution);
        const QString expected = c.told.isEmpty() ? unreadable(reference) : QString(c.told).arg(reference);
        if (c.fault == ReadFault::Short && c.faultAt >= 0)
            EXPECT_EQ(dialogs().asked[0].text, u"The file \""_s + QFileInfo(reference).fileName() +
                                                   u"\" could not be read: "_s + FileRead::shortReadReason() + u'.');
        else
            EXPECT_EQ(dialogs().asked[0].text, expected);
        EXPECT_EQ(window->ComparedDialogObject(), shownReference);
        EXPECT_EQ(window->getParentFolderName(), u"good"_s);
        EXPECT_EQ(showFifth(), u"Modified"_s);
    }
    window->close();
}
