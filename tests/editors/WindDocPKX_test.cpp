// The package-manifest window: drops of files, folders and archives (made
// with the real 7za) on its well, the lines they give, damaged and unsafe
// archives, and saving with CR LF line ends.
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/WindDocPKX.h"
#include "games/NeverwinterFunctions.h"
#include "platform/SpecialFolders.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace wg {
namespace {

// Sends real Qt drag events to the window's well and reads the result back as text. Tests that
// involve archives also need the 7za helpers, which report false when the tool can't be used so
// that the test can skip or stop.
class WindDocPKXTest : public DocumentTest {
protected:
    // The game version decides the GAME line and the player folder named in the install paths. The
    // US English locale fixes the date form, so 5 March 2024 reads 3/5/24 on any machine.
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
        NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale belongs to the whole process, so it is put back before the next test
    // runs.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        DocumentTest::TearDown();
    }
    // Opens an untitled manifest; the result is null if the document type is tied to another
    // window class.
    WindDocPKX* newWindow()
    {
        DocumentController::NewDocument(QStringLiteral("document/pkx"), QString(), QString());
        return qobject_cast<WindDocPKX*>(DocumentController::CurrentDocument());
    }
    // Drops the paths on the well as a drag from a file manager would.
    static void drop(WindDocPKX* window, const QStringList& paths)
    {
        // The events hold a pointer to this object, so it has to outlive all of those sent below.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // The application hands a drop only to the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->ImageWell1(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->ImageWell1(), &event);
        QDragLeaveEvent leave;
        QApplication::sendEvent(window->ImageWell1(), &leave);
    }
    // Links the system's 7za into the Tools folder beside the application.
    bool linkSevenZip()
    {
        const QString tool = QStringLiteral("/usr/bin/7za");
        if (!QFileInfo::exists(tool))
            return false;
        // A link can't be made in a folder that doesn't exist, so the Tools folder is created
        // first.
        QDir().mkpath(root() + QStringLiteral("Application/Tools"));
        return QFile::link(tool, root() + QStringLiteral("Application/Tools/7za"));
    }
    // Packs the content of `folder` (under the root) into `archive` (under the root).
    bool pack(const QString& folder, const QString& archive)
    {
        // Running inside the folder and packing "." keeps entry names relative: packing "one"
        // gives "a.hak", not "one/a.hak". A tool that doesn't start, takes over a minute or exits
        // with an error gives false.
        QProcess p;
        p.setWorkingDirectory(root() + folder);
        p.start(QStringLiteral("/usr/bin/7za"), {QStringLiteral("a"), root() + archive, QStringLiteral(".")});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    // Hidden entries are listed too, so a leftover with a leading dot would show up in the before
    // and after comparisons.
    [[nodiscard]] static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Collects what follows the key on each line that starts with it, in text order; a bare key
    // gives an empty string. Because the match is at the line start, "NAME: " doesn't pick up
    // "PACKAGENAME: ".
    static QStringList valuesOf(const QString& text, const QString& key)
    {
        QStringList out;
        for (const QString& line : text.split(u'\n'))
            if (line.startsWith(key))
                out.append(line.mid(key.size()));
        return out;
    }
};

TEST_F(WindDocPKXTest, OneFileGivesTwelveLines)
{
    const QString abc = writeFile(QStringLiteral("Drop/Sound.WAV"), "abc");
    const QString empty = writeFile(QStringLiteral("Drop/readme"), "");
    // A fixed modification time makes the MODIFIED line predictable. Noon keeps it well away from
    // a change of day.
    const QDateTime march(QDate(2024, 3, 5), QTime(12, 0));
    for (const QString& path : {abc, empty}) {
        QFile f(path);
        // Qt sets a file's time through an open handle, so the file is opened although nothing is
        // written.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(march, QFileDevice::FileModificationTime));
    }
    struct Case {
        QString path;
        QStringList lines;
    };
    // For "abc" the low half of ADLER32 is 1+97+98+99 = 295 (0127) and the high half is 98+196+295
    // = 589 (024D). The empty file gives the start values, 0 for CRC32 and 1 for ADLER32. These
    // two keys have no space after the colon. The final empty string is what split() returns after
    // the last line end.
    const Case cases[] = {
        {abc,
         {"--------------", "NAME: Sound.WAV", "FOLDER: ", "TYPE: wav", "SIZE: 3", "CREATED: *", "MODIFIED: 3/5/24",
          "MD5: 900150983CD24FB0D6963F7D28E17F72", "SHA1: A9993E364706816ABA3E25717850C26C9CD0D89D", "CRC32:352441C2",
          // Leading zeros are dropped: 024D0127 is written with seven digits.
          "ADLER32:24D0127", "INSTALLPATH: %NWN2PLAYERFOLDER%/override/", ""}},
        {empty,
         {"--------------", "NAME: readme", "FOLDER: ", "TYPE: ", "SIZE: 0", "CREATED: *", "MODIFIED: 3/5/24",
          "MD5: D41D8CD98F00B204E9800998ECF8427E", "SHA1: DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", "CRC32:0",
          "ADLER32:1", "INSTALLPATH: -", ""}},
    };
    WindDocPKX* window = newWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsDocumentEdited());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A second drop discards what was there, typed text included.
        window->FldText()->setPlainText(QStringLiteral("typed by hand"));
        drop(window, {c.path});
        const QStringList lines = window->FldText()->toPlainText().split(u'\n');
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (c.lines.at(i).endsWith(u'*'))
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^CREATED: \\d{1,2}/\\d{1,2}/\\d\\d$"))
                                .match(lines.at(i))
                                .hasMatch())
                    << lines.at(i).toStdString();
            else
                EXPECT_EQ(lines.at(i), c.lines.at(i));
        }
        EXPECT_TRUE(window->IsDocumentEdited());
    }
}

TEST_F(WindDocPKXTest, FoldersGiveRelativePathsAndSaveWritesCrLf)
{
    writeFile(QStringLiteral("Drop/a.2da"), "2DA V2.0\n");
    writeFile(QStringLiteral("Drop/Sub/.hidden"), "h");
    writeFile(QStringLiteral("Drop/Sub/Deeper/b.hak"), "HAK");
    // A folder whose name ends in ".zip" is walked, not unpacked.
    writeFile(QStringLiteral("Drop/Not.zip/c.txt"), "c");
    // This link points back to the dropped folder, so a walk that followed it blindly would go
    // round without end.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("Drop"), root() + QStringLiteral("Drop/Sub/loop")));
    WindDocPKX* window = newWindow();
    ASSERT_NE(window, nullptr);
    drop(window, {root() + QStringLiteral("Drop")});
    const QString text = window->FldText()->toPlainText();
    // Names in byte order; the link back to the dropped folder is not walked again.
    EXPECT_EQ(valuesOf(text, QStringLiteral("NAME: ")), (QStringList{"c.txt", ".hidden", "b.hak", "a.2da"}));
    // Files and folders are sorted together by byte. Capitals come before small letters, so
    // Not.zip and Sub precede a.2da, and the dot of .hidden comes before the D of Deeper. A file
    // directly in the dropped folder has an empty FOLDER.
    EXPECT_EQ(valuesOf(text, QStringLiteral("FOLDER: ")), (QStringList{"Not.zip/", "Sub/", "Sub/Deeper/", ""}));
    // The extension picks the target: hak goes to the hak folder and 2da to override, while txt
    // and .hidden get a dash.
    EXPECT_EQ(valuesOf(text, QStringLiteral("INSTALLPATH: ")),
              (QStringList{"-", "-", "%NWN2PLAYERFOLDER%/hak/", "%NWN2PLAYERFOLDER%/override/"}));
    // No blank line between entries; the next separator follows the install line.
    EXPECT_FALSE(text.contains(QStringLiteral("\n\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("INSTALLPATH: -\n--------------\nNAME: .hidden\n")));

    const QString saved = root() + QStringLiteral("saved.pkx");
    // The path is queued before the call, because SaveDocumentAs asks for it while it runs.
    dialogs().answer(QVariant(saved));
    window->SaveDocumentAs();
    // The editor holds LF, so the expected bytes are its UTF-8 text with each LF widened to CR LF.
    QByteArray expected = text.toUtf8();
    expected.replace("\n", "\r\n");
    EXPECT_EQ(readFile(saved), expected);
    EXPECT_TRUE(expected.endsWith("/override/\r\n"));

    // The manifest opens again in this window.
    DocumentController::OpenDocument(saved);
    EXPECT_NE(qobject_cast<WindDocPKX*>(DocumentController::CurrentDocument()), nullptr);
}

TEST_F(WindDocPKXTest, TwoArchivesInAFolderGiveTwoHeaders)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    writeFile(QStringLiteral("one/a.hak"), "HAK");
    writeFile(QStringLiteral("one/override/b.2da"), "2DA V2.0\n");
    writeFile(QStringLiteral("inner/c.tga"), "TGA");
    // The inner archive has to be made before its parent folder is packed, so that One.zip
    // contains it. Its capital ZIP also checks that the extension's case doesn't matter.
    ASSERT_TRUE(pack(QStringLiteral("inner"), QStringLiteral("one/override/inner.ZIP")));
    writeFile(QStringLiteral("two/d.txt"), "d");
    ASSERT_TRUE(pack(QStringLiteral("one"), QStringLiteral("Drop/One.zip")));
    ASSERT_TRUE(pack(QStringLiteral("two"), QStringLiteral("Drop/Two.7z")));
    // A folder of the archive's own name beside it is the user's, and stays untouched.
    writeFile(QStringLiteral("Drop/One/mine.txt"), "mine");
    // Taken before the drop and compared at the end, this shows that the unpacking leaves nothing
    // behind in the temporary folder.
    const QStringList temporaryBefore = entries(SpecialFolders::Temporary());

    WindDocPKX* window = newWindow();
    ASSERT_NE(window, nullptr);
    drop(window, {root() + QStringLiteral("Drop/One.zip"), root() + QStringLiteral("Drop/Two.7z")});
    const QString text = window->FldText()->toPlainText();
    EXPECT_TRUE(dialogs().asked.isEmpty());
    // Just the two dropped archives get a header. The nested inner.ZIP gets neither a header nor a
    // NAME line; its name appears as a folder in the path of c.tga.
    EXPECT_EQ(text.count(QStringLiteral("*##############*\n")), 2);
    EXPECT_EQ(valuesOf(text, QStringLiteral("NAME: ")),
              (QStringList{"One.zip", "a.hak", "b.2da", "c.tga", "Two.7z", "d.txt"}));
    // A dropped archive has an empty FOLDER, while its contents start at "/". That tells the
    // archive's own entry from files at its top level.
    EXPECT_EQ(valuesOf(text, QStringLiteral("FOLDER: ")),
              (QStringList{"", "/", "/override/", "/override/inner.ZIP/", "", "/"}));
    // The value comes from the game version chosen in SetUp, once for each header.
    EXPECT_EQ(valuesOf(text, QStringLiteral("GAME: ")), (QStringList{"NWN2", "NWN2"}));
    const QString header = QStringLiteral("*##############*\nPACKAGENAME: \nDESCRIPTIVENAME: \nVERSION: \nAUTHOR: \n"
                                          "GAME: NWN2\nNAME: One.zip\nFOLDER: \nTYPE: zip\n");
    EXPECT_TRUE(text.startsWith(header)) << text.left(200).toStdString();
    // The archive itself has no install line; two separators open its contents.
    EXPECT_TRUE(text.contains(QStringLiteral("\nDESCRIPTION: \n--------------\n--------------\nNAME: a.hak\n")));
    // Four contained files, a.hak, b.2da, c.tga and d.txt, have an install line; the two archives
    // add none.
    EXPECT_EQ(valuesOf(text, QStringLiteral("INSTALLPATH: ")).size(), 4);

    // No unpacked folder appears beside the archives, and the user's own One folder still holds
    // its single file.
    EXPECT_EQ(entries(root() + QStringLiteral("Drop")), (QStringList{"One", "One.zip", "Two.7z"}));
    EXPECT_EQ(entries(root() + QStringLiteral("Drop/One")), QStringList{"mine.txt"});
    EXPECT_EQ(entries(SpecialFolders::Temporary()), temporaryBefore);
}

TEST_F(WindDocPKXTest, BadArchiveShowsAMessageAndChangesNothing)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    writeFile(QStringLiteral("Drop/broken.7z"), "not an archive at all");
    // An entry that would climb out of the folder it is unpacked into.
    const QString climbing = root() + QStringLiteral("Drop/climbing.zip");
    // Python's zipfile lets the test choose the entry name freely. The ordinary ok.txt comes
    // first, so the archive also has an entry that could be unpacked without trouble.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 "    z.writestr('ok.txt', 'ok')\n"
                                 "    z.writestr(zipfile.ZipInfo('../../escaped.txt'), 'bad')\n"),
                  climbing});
    // The script has to finish without error, otherwise the climbing archive might not exist and
    // the case below would test something else.
    ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0) << python.readAllStandardError().toStdString();
    const QStringList temporaryBefore = entries(SpecialFolders::Temporary());

    struct Case {
        QString file;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("broken.7z"), QStringLiteral("The archive \"broken.7z\" can't be read: Fatal error.")},
        {QStringLiteral("climbing.zip"),
         QStringLiteral("The archive \"climbing.zip\" holds an entry outside its own folder: \"../../escaped.txt\". "
                        "Nothing was unpacked.")},
    };
    WindDocPKX* window = newWindow();
    ASSERT_NE(window, nullptr);
    // A successful drop replaces the text and marks the document edited. Known text and a cleared
    // mark make either change visible after a failed one.
    window->setContents(QStringLiteral("kept"));
    window->SetDocumentEdited(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Clears what the previous case recorded, so that exactly one message is expected for each
        // archive.
        dialogs().reset();
        drop(window, {root() + QStringLiteral("Drop/") + c.file});
        // This stops the test before at(0) is used on an empty list.
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.at(0).kind, QStringLiteral("message"));
        EXPECT_EQ(dialogs().asked.at(0).text, c.message);
        EXPECT_EQ(window->FldText()->toPlainText(), QStringLiteral("kept"));
        EXPECT_FALSE(window->IsDocumentEdited());
    }
    EXPECT_EQ(entries(root() + QStringLiteral("Drop")), (QStringList{"broken.7z", "climbing.zip"}));
    // Two levels up from an unpack folder inside Drop is the test's root; from one inside the
    // temporary folder it is that folder's parent. Both places are checked.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(SpecialFolders::Temporary() + QStringLiteral("../escaped.txt")));
    EXPECT_EQ(entries(SpecialFolders::Temporary()), temporaryBefore);
}

TEST_F(WindDocPKXTest, WindowHoldsItsNamedControls)
{
    WindDocPKX* window = newWindow();
    ASSERT_NE(window, nullptr);
    // The size, the label text and the object name FldText are fixed here, so a changed layout or
    // a renamed control shows up in this test.
    EXPECT_EQ(window->size(), QSize(584, 511));
    EXPECT_EQ(window->windowTitle().isEmpty(), false);
    EXPECT_EQ(window->Label1()->text(), QStringLiteral("Drag Files Into Well To Get Information"));
    // Qt doesn't offer a user's drag to a widget that refuses drops, and the drop() helper
    // wouldn't reveal that on its own terms, so the property is checked directly.
    EXPECT_TRUE(window->ImageWell1()->acceptDrops());
    EXPECT_NE(window->findChild<QPlainTextEdit*>(QStringLiteral("FldText")), nullptr);
}

} // namespace
} // namespace wg
