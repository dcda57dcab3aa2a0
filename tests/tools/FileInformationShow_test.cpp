// The file information window: drops of real game files, folders, hidden
// files and a zip made with 7za; checksums checked against sha1sum, md5sum
// and Python's zlib.
#include "tools/FileInformationShow.h"

#include "TestPaths.h"
#include "platform/FolderItem.h"
#include "support/TempRoot.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// Gives the program's trimmed output, or an empty string if it can't start, exits with a non-zero
// code or takes longer than 60 s. Callers don't tell these cases apart: an absent sha1sum makes
// the expected checksum empty; it does not skip the test.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class FileInformationShowTest : public TempRootTest {
protected:
    // The window is made after the base set-up and deleted before the base tear-down, so it lives
    // wholly inside the temp root's lifetime. Each test therefore starts with a fresh window and
    // an empty drop history.
    void SetUp() override
    {
        TempRootTest::SetUp();
        window = new FileInformationShow();
        window->show();
    }
    void TearDown() override
    {
        // The last test closes the window, which then deletes itself. The QPointer is null by this
        // time and deleting null does nothing, where a raw pointer would be deleted twice.
        delete window.data();
        TempRootTest::TearDown();
    }
    QString text() { return window->findChild<QPlainTextEdit*>(u"fieldFilesList"_s)->toPlainText(); }
    // Sends the events straight to the image well. sendEvent returns only after the handlers have
    // run, so a test can read text() right after this call, and the mime data on the stack
    // outlives both events that point to it.
    void drop(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QLabel* well = window->findChild<QLabel*>(u"ImageWell1"_s);
        // Qt hands a drop to the widget that accepted the drag enter before it. Without this event
        // the drop would reach no widget.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &event);
    }
    // Collects what follows the key on each line that starts with it, in text order, keeping empty
    // values. The key must stand at the line's start: "NAME: " does not pick up "FILENAME:
    // Pack.zip".
    static QStringList valuesOf(const QString& text, const QString& key)
    {
        QStringList out;
        for (const QString& line : text.split(u'\n'))
            if (line.startsWith(key))
                out.append(line.mid(key.size()));
        return out;
    }
    QPointer<FileInformationShow> window;
};

TEST_F(FileInformationShowTest, RealFilesShareOnePackageBlockWithTheirChecksums)
{
    const QString folder = QStringLiteral(WG_REALDATA_DIR) + u"/ini/"_s;
    const QStringList files{folder + u"nwn1_nwnplayer.ini"_s, folder + u"nwn2player_server.ini"_s};
    if (!QFileInfo::exists(files.at(0)) || !QFileInfo::exists(files.at(1)))
        GTEST_SKIP() << "no real data";
    EXPECT_EQ(window->windowTitle(), u"File CRC Inspector"_s);
    drop(files);
    const QString shown = text();
    EXPECT_EQ(shown.count(u"*##############*"_s), 2);  // one manifest: its opening and closing frame
    // Not sorted, unlike the folder and archive tests: the entries must keep the order in which
    // the files were dropped.
    EXPECT_EQ(valuesOf(shown, u"NAME: "_s), (QStringList{u"nwn1_nwnplayer.ini"_s, u"nwn2player_server.ini"_s}));
    EXPECT_EQ(valuesOf(shown, u"FOLDER: "_s), (QStringList{QString(), QString()}));
    QStringList sha1, md5, crc, adler;
    for (const QString& file : files) {
        // sha1sum and md5sum print the digest, then spaces and the file name. The first field is
        // the digest, raised to upper case to match the window's.
        sha1.append(run(u"sha1sum"_s, {file}).section(u' ', 0, 0).toUpper());
        md5.append(run(u"md5sum"_s, {file}).section(u' ', 0, 0).toUpper());
        // %X does not pad, so a checksum of 0x00AB12CD is expected as AB12CD, without its leading
        // zeros.
        const QString sums = run(u"python3"_s, {u"-c"_s, u"import sys,zlib;d=open(sys.argv[1],'rb').read();"
                                                         "print('%X %X'%(zlib.crc32(d),zlib.adler32(d)))"_s,
                                                file});
        crc.append(sums.section(u' ', 0, 0));
        adler.append(sums.section(u' ', 1, 1));
    }
    // The package block's values stay empty for plain files; then the two items.
    EXPECT_EQ(valuesOf(shown, u"SHA1: "_s), QStringList{QString()} + sha1);
    EXPECT_EQ(valuesOf(shown, u"MD5: "_s), QStringList{QString()} + md5);
    EXPECT_EQ(valuesOf(shown, u"CRC32: "_s), QStringList{QString()} + crc);
    EXPECT_EQ(valuesOf(shown, u"ADLER32: "_s), QStringList{QString()} + adler);
}

TEST_F(FileInformationShowTest, FoldersGiveSubfolderPathsAndLeaveHiddenFilesOut)
{
    writeFile(u"Drop/top.txt"_s, "top");
    writeFile(u"Drop/Sub/inner.2da"_s, "2DA V2.0\n");
    writeFile(u"Drop/.hidden"_s, "secret");
    writeFile(u"Drop/Sub/.also"_s, "secret");
    drop({root() + u"Drop"_s});
    const QString shown = text();
    QStringList names = valuesOf(shown, u"NAME: "_s);
    QStringList folders = valuesOf(shown, u"FOLDER: "_s);
    // Ends the test here if an entry is missing, since names.at(1) below would be out of range.
    ASSERT_EQ(names.size(), 2);
    // The walk's order is the folder's; pair them up before comparing.
    QStringList pairs{names.at(0) + u'|' + folders.at(0), names.at(1) + u'|' + folders.at(1)};
    pairs.sort();
    // Folders are relative to the dropped one and end in a slash: Drop/Sub/inner.2da gives "Sub/",
    // while Drop/top.txt gives an empty folder, hence "top.txt|".
    EXPECT_EQ(pairs, (QStringList{u"inner.2da|Sub/"_s, u"top.txt|"_s}));
    EXPECT_FALSE(shown.contains(u"hidden"_s));
    EXPECT_FALSE(shown.contains(u".also"_s));
}

TEST_F(FileInformationShowTest, ArchiveFillsThePackageBlockAndLeavesNothingBeside)
{
    const QString tool = u"/usr/bin/7za"_s;
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "7za is not installed";
    QDir().mkpath(root() + u"Application/Tools"_s);
    ASSERT_TRUE(QFile::link(tool, root() + u"Application/Tools/7za"_s));
    writeFile(u"content/a.hak"_s, "HAK");
    writeFile(u"content/override/b.2da"_s, "2DA V2.0\n");
    QProcess pack;
    // Packing "." from inside content stores a.hak and override/b.2da without a leading content/,
    // which the folder expected below relies on.
    pack.setWorkingDirectory(root() + u"content"_s);
    pack.start(tool, {u"a"_s, root() + u"Drop/Pack.zip"_s, u"."_s});
    ASSERT_TRUE(pack.waitForFinished(60000) && pack.exitCode() == 0);

    drop({root() + u"Drop/Pack.zip"_s});
    const QString shown = text();
    EXPECT_EQ(valuesOf(shown, u"FILENAME: "_s), QStringList{u"Pack.zip"_s});
    // The package block comes before the items, so the first SHA1 line is the archive's own.
    // value(0) gives an empty string if there is no such line.
    EXPECT_EQ(valuesOf(shown, u"SHA1: "_s).value(0),
              run(u"sha1sum"_s, {root() + u"Drop/Pack.zip"_s}).section(u' ', 0, 0).toUpper());
    QStringList names = valuesOf(shown, u"NAME: "_s);
    names.sort();
    EXPECT_EQ(names, (QStringList{u"a.hak"_s, u"b.2da"_s}));
    // Folders inside an archive are shown with a leading slash, unlike the "Sub/" of a dropped
    // folder.
    EXPECT_TRUE(valuesOf(shown, u"FOLDER: "_s).contains(u"/override/"_s));
    // Hidden entries are listed too, so that an unpacking folder left next to the archive would
    // show up under any name.
    EXPECT_EQ(QDir(root() + u"Drop"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"Pack.zip"_s});
}

TEST_F(FileInformationShowTest, NewDropReplacesTheTextAndCloseReleasesTheWindow)
{
    const QString one = writeFile(u"one.txt"_s, "1");
    const QString two = writeFile(u"two.txt"_s, "2");
    drop({one});
    // Stands for the user's own edits in the field; the next drop has to replace them along with
    // the old manifest.
    window->findChild<QPlainTextEdit*>(u"fieldFilesList"_s)->appendPlainText(u"typed by the user"_s);
    EXPECT_TRUE(text().contains(u"typed by the user"_s));
    drop({two});
    EXPECT_EQ(valuesOf(text(), u"NAME: "_s), QStringList{u"two.txt"_s});
    EXPECT_FALSE(text().contains(u"typed"_s));

    // A drop that carries no file shows the manifest of an empty package.
    window->IndexDroppedItems({});
    EXPECT_TRUE(valuesOf(text(), u"NAME: "_s).isEmpty());
    EXPECT_TRUE(text().startsWith(u"*##############*"_s));

    window->findChild<QPushButton*>(u"ButtonClose"_s)->click();
    // The deletion may wait for the event loop, so events are run for up to 2 s until the QPointer
    // turns null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
}

} // namespace
} // namespace wg
