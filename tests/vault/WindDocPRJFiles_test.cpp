/*
 * Drives the project window through its controls and checks how its list of downloads, its
 * transfers and its save to the public API behave. Tests build a ProjectItem, open a window on it,
 * then click, type or drop files, and compare three views of the result: the fields and rows, the
 * project object, and what the servers and the dialog service recorded. Clicks and drops return
 * after the work they start has ended, so results are read straight afterwards; anything meant to
 * happen during a transfer must be arranged before the click. Addresses and preferences are shared
 * by the process and have to be set before the action that reads them.
 */
#include "WindDocPRJTestSupport.h"

#include "TestPaths.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "support/PartWay.h"
#include "web/HTTPSocket.h"
#include "web/WebTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// The fields that the lock button switches. The Nexus and other URL fields are left out on purpose
// of the check: they stay disabled after unlocking, while the description can be edited.
const QStringList kLockable = {u"TFDownloadFilename"_s, u"TFDownloadSize"_s,  u"TFDownloadSubmitted"_s,
                               u"TFDownloadUpdated"_s,  u"TFDownloadType"_s,  u"TFDownloadSHA1"_s,
                               u"TFDownloadMd5"_s,      u"TFDownloadVaultURL"_s};

std::shared_ptr<ProjectDownload> download(const QString& name, const QString& size = QString())
{
    auto d = std::make_shared<ProjectDownload>();
    d->setName(name);
    d->setSize(size);
    return d;
}

// The downloads sit on a page of the window's tabs: the user opens it first.
void openPageOf(QWidget* control)
{
    // Climbs from the control to the window and opens the page at each level of tabs, so nested
    // tabs work too. QTabWidget keeps its pages in a stacked widget of its own, which makes the
    // tab widget the page's grandparent, not its parent; hence the double step. Without this the
    // control stays hidden and a mouse click would not reach it as a user's does.
    for (QWidget* at = control->parentWidget(); at; at = at->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(at->parentWidget() ? at->parentWidget()->parentWidget() : nullptr))
            tabs->setCurrentWidget(at);
    }
}

// A project with downloads stored under the given keys, each named as its key.
std::shared_ptr<ProjectItem> projectWith(const QStringList& keys)
{
    auto project = std::make_shared<ProjectItem>();
    // The size is the length of the key, so castle.hak gets the text 10, which the typing test
    // later extends to 10abc.
    for (const QString& key : keys)
        project->setDownload(key, download(key, QString::number(key.size())));
    return project;
}

// The text a checksum tool prints first on its line.
QString toolDigest(const QString& tool, const QString& file)
{
    // Gives a digest that does not come from the program's own code. The result is empty if the
    // tool cannot be started or takes longer than 30 s. The tool prints the digest, then blanks
    // and the file name, so the text before the first blank is kept, in capitals like the fields
    // show it.
    QProcess process;
    process.start(tool, {file});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).section(u' ', 0, 0).toUpper();
}

void drop(QWidget* well, const QStringList& paths)
{
    // sendEvent returns after the widget has handled the event, so the data may live on the stack
    // here, and the caller can check the outcome as soon as drop returns.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // The application hands a drop only to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &event);
    QDragLeaveEvent leave;
    QApplication::sendEvent(well, &leave);
}

class WindDocPRJFiles : public WindDocPRJTest {
protected:
    [[nodiscard]] static ListBoxWPaste* list(const WindDocPRJ* w) { return control<ListBoxWPaste>(w, u"ListBoxFiles"_s); }
    // Column 0 holds the key under which the project stores a download, column 1 its name. The two
    // start out equal in projectWith but part when a name changes or a file is dropped.
    [[nodiscard]] static QStringList rows(const WindDocPRJ* w, int column)
    {
        QStringList out;
        for (int row = 0; row < list(w)->ListCount(); ++row)
            out.append(list(w)->Cell(row, column));
        return out;
    }
    [[nodiscard]] static QString field(const WindDocPRJ* w, const QString& name)
    {
        return control<QLineEdit>(w, name)->text();
    }
    // isHidden tells whether the group itself was hidden. isVisible would be false in any window
    // that was not shown, and many tests here do not show theirs.
    [[nodiscard]] static bool groupShown(const WindDocPRJ* w)
    {
        return !control<QGroupBox>(w, u"GroupDownloads"_s)->isHidden();
    }
    [[nodiscard]] QString package() const { return root() + u"Application/PackageContents/"_s; }
    [[nodiscard]] static QString realFile(const char* name) { return QStringLiteral(WG_REALDATA_DIR "/erf/") + QString::fromLatin1(name); }
};

TEST_F(WindDocPRJFiles, DownloadsAreListedAndTheFirstIsShownLocked)
{
    const auto project = projectWith({u"castle.hak"_s, u"keep.tlk"_s, u"readme.txt"_s});
    WindDocPRJ* w = windowWith(project);
    EXPECT_EQ(rows(w, 0), (QStringList{u"castle.hak"_s, u"keep.tlk"_s, u"readme.txt"_s}));
    EXPECT_EQ(rows(w, 1), rows(w, 0));
    EXPECT_TRUE(groupShown(w));
    EXPECT_EQ(w->selectedRow(), 0);
    EXPECT_EQ(list(w)->ListIndex(), 0);
    EXPECT_EQ(field(w, u"TFDownloadFilename"_s), u"castle.hak"_s);
    for (const QString& name : kLockable)
        EXPECT_FALSE(control<QLineEdit>(w, name)->isEnabled()) << name.toStdString();
    EXPECT_FALSE(control<QPushButton>(w, u"BTNDownloadShow"_s)->isEnabled());
    EXPECT_FALSE(w->IsDocumentEdited());

    // "Unlock" enables exactly the eight fields.
    auto* lock = control<QPushButton>(w, u"BTLockDownloadFields"_s);
    // The button names what the next click does, so it reads Lock once the fields are open. This
    // click has to come before the typing below, because a disabled widget ignores key events.
    lock->click();
    EXPECT_EQ(lock->text(), u"Lock"_s);
    for (const QString& name : kLockable)
        EXPECT_TRUE(control<QLineEdit>(w, name)->isEnabled()) << name.toStdString();
    EXPECT_FALSE(control<QLineEdit>(w, u"TFDownloadNexusURL"_s)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(w, u"TFDownloadOtherURL"_s)->isEnabled());
    EXPECT_TRUE(control<QTextEdit>(w, u"TADownloadDescription"_s)->isEnabled());

    // Typed values go into the shown download; the row follows when shown again.
    QTest::keyClicks(control<QLineEdit>(w, u"TFDownloadSize"_s), u"abc"_s);
    // The field held 10 and takes letters as well: the size is kept as the text that was typed,
    // without a check for a number.
    EXPECT_EQ(project->Download(u"castle.hak"_s)->Size(), u"10abc"_s);
    EXPECT_TRUE(w->IsDocumentEdited());
    QTest::keyClicks(control<QLineEdit>(w, u"TFDownloadFilename"_s), u"2"_s);
    EXPECT_EQ(list(w)->Cell(0, 1), u"castle.hak"_s);

    // Another row shows locked again.
    EXPECT_FALSE(w->ListBoxFiles_CellClick(2, 1, 3, 3));
    // Selecting another row also brings the lock back, so an unlocked state does not carry over
    // from one download to the next.
    EXPECT_EQ(w->selectedRow(), 2);
    EXPECT_EQ(field(w, u"TFDownloadFilename"_s), u"readme.txt"_s);
    EXPECT_EQ(lock->text(), u"Unlock"_s);
    EXPECT_FALSE(control<QLineEdit>(w, u"TFDownloadSize"_s)->isEnabled());
    w->DisplaySelectedFile(0);
    // Showing the row again is what refreshes its name. The key in column 0 stays castle.hak, so
    // the project still finds the download under it after the renaming.
    EXPECT_EQ(list(w)->Cell(0, 1), u"castle.hak2"_s);
    EXPECT_EQ(list(w)->Cell(0, 0), u"castle.hak"_s);

    // A row that does not exist shows nothing.
    w->DisplaySelectedFile(5);
    EXPECT_FALSE(groupShown(w));
    EXPECT_EQ(w->selectedRow(), -1);
    EXPECT_EQ(w->selectedDownload(), nullptr);
}

TEST_F(WindDocPRJFiles, PlusAddsAnEmptyDownloadUnderAFreeKey)
{
    struct Case {
        QStringList keys;
        QString added;
    };
    // The number starts at the count of downloads and goes up until the key is free. Three keys
    // give filename_3; if that one is taken, filename_4. With filename_1 to filename_4 present the
    // count of 4 hits a taken key, and filename_5 is used. An empty project starts at filename_0.
    const Case cases[] = {
        {{u"a.hak"_s, u"b.hak"_s, u"c.hak"_s}, u"filename_3"_s},
        {{u"a.hak"_s, u"b.hak"_s, u"filename_3"_s}, u"filename_4"_s},
        {{u"filename_1"_s, u"filename_2"_s, u"filename_3"_s, u"filename_4"_s}, u"filename_5"_s},
        {{}, u"filename_0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added.toStdString());
        const auto project = projectWith(c.keys);
        WindDocPRJ* w = windowWith(project);
        control<QPushButton>(w, u"BevelButton5"_s)->click();
        // The count must grow by one and the old entries must keep their names: a new download
        // stored under a taken key would replace one and leave the count as it was.
        EXPECT_EQ(project->getTotalProjectDownloadRows(), c.keys.size() + 1);
        for (const QString& key : c.keys)
            EXPECT_EQ(project->Download(key)->Name(), key) << key.toStdString();
        ASSERT_TRUE(project->Download(c.added));
        EXPECT_EQ(project->Download(c.added), w->selectedDownload());
        EXPECT_EQ(rows(w, 0).last(), c.added);
        EXPECT_EQ(rows(w, 1).last(), c.added);
        // Rows count from 0, so the old number of keys is the index of the new last row, which is
        // selected at once.
        EXPECT_EQ(w->selectedRow(), c.keys.size());
        EXPECT_EQ(field(w, u"TFDownloadFilename"_s), c.added);
        EXPECT_EQ(field(w, u"TFDownloadSize"_s), QString());
        EXPECT_EQ(control<QPushButton>(w, u"BTLockDownloadFields"_s)->text(), u"Unlock"_s);
        EXPECT_TRUE(w->IsDocumentEdited());
    }
}

TEST_F(WindDocPRJFiles, MinusOnlyShowsItsMessage)
{
    const auto project = projectWith({u"a.hak"_s, u"b.hak"_s});
    WindDocPRJ* w = windowWith(project);
    control<QPushButton>(w, u"BevelButton6"_s)->click();
    EXPECT_EQ(messages(), QStringList{u"Remove Selected file here"_s});
    // The list's Copy, Cut and Paste are not handled and change nothing.
    EXPECT_FALSE(list(w)->_EditCopy_Action());
    EXPECT_FALSE(list(w)->_EditCut_Action());
    EXPECT_FALSE(list(w)->_EditPaste_Action());
    EXPECT_EQ(rows(w, 0), (QStringList{u"a.hak"_s, u"b.hak"_s}));
    EXPECT_EQ(project->getTotalProjectDownloadRows(), 2);
    EXPECT_FALSE(w->IsDocumentEdited());
}

TEST_F(WindDocPRJFiles, FilesDroppedUnderTheListBecomeDownloads)
{
    const QString first = realFile("nwn2_nwnx_include.erf");
    const QString second = realFile("nwn1ee_DockerDemo.mod");
    if (!QFile::exists(first) || !QFile::exists(second))
        GTEST_SKIP() << "real game files are not present";
    const auto project = projectWith({u"castle.hak"_s});
    WindDocPRJ* w = windowWith(project);
    // The folder between the two files is passed over and uses up no key, so the files become
    // filename_1 and filename_2. Numbering starts at 1 because castle.hak is already there. The
    // last file added is the one shown, which is why the fields below are compared with the second
    // file.
    drop(control<QWidget>(w, u"ImageWell2"_s), {first, root(), second});

    EXPECT_EQ(rows(w, 0), (QStringList{u"castle.hak"_s, u"filename_1"_s, u"filename_2"_s}));
    EXPECT_EQ(rows(w, 1), (QStringList{u"castle.hak"_s, u"nwn2_nwnx_include.erf"_s, u"nwn1ee_DockerDemo.mod"_s}));
    EXPECT_EQ(w->selectedRow(), 2);
    EXPECT_EQ(field(w, u"TFDownloadFilename"_s), u"nwn1ee_DockerDemo.mod"_s);
    EXPECT_EQ(field(w, u"TFDownloadType"_s), u"mod"_s);
    EXPECT_EQ(field(w, u"TFDownloadSize"_s), QString::number(QFileInfo(second).size()));
    EXPECT_EQ(field(w, u"TFDownloadSHA1"_s), toolDigest(u"sha1sum"_s, second));
    EXPECT_EQ(field(w, u"TFDownloadMd5"_s), toolDigest(u"md5sum"_s, second));
    EXPECT_TRUE(w->IsDocumentEdited());
    // Both files were unknown to the storage, so both were uploaded.
    for (const QString& file : {first, second}) {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_TRUE(storage.holds(u"a"_s, test::StorageStandIn::keyOf(in.readAll()))) << file.toStdString();
    }
    // The first file is no longer shown, so its digest is read from the project: each dropped file
    // has to get its own.
    EXPECT_EQ(project->Download(u"filename_1"_s)->SHA1(), toolDigest(u"sha1sum"_s, first));
}

// A dropped file that the storage does not take stays listed, and the user
// is told why, as a failure.
TEST_F(WindDocPRJFiles, AFileTheStorageRefusesIsListedAndTheFailureSaysWhy)
{
    // Both ways up are closed. The 27 bytes are first sent whole, which the storage does not keep,
    // then as one segment, which fails in each of its 7 tries because 100 failures are set. That
    // gives segment 1 of 1 in the message below.
    storage.refuseWholeUploads();
    storage.failSegment(1, 100);
    const QByteArray content = "content the storage refuses";
    const QString dropped = writeFile(u"in/refused.hak"_s, content);
    const auto project = projectWith({u"castle.hak"_s});
    WindDocPRJ* w = windowWith(project);
    drop(control<QWidget>(w, u"ImageWell2"_s), {dropped});

    EXPECT_EQ(rows(w, 1), (QStringList{u"castle.hak"_s, u"refused.hak"_s}));
    EXPECT_EQ(field(w, u"TFDownloadFilename"_s), u"refused.hak"_s);
    EXPECT_FALSE(storage.holds(u"a"_s, test::StorageStandIn::keyOf(content)));
    // One dialog for the failed upload, not one for each try.
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(dialogs().asked.first().text,
              u"The upload of \"refused.hak\" to "_s + storage.base(u"a"_s) +
                  u" stopped at segment 1 of 1, after 7 tries: the service answered with status 500."_s);
}

TEST_F(WindDocPRJFiles, AFileDroppedOnTheShownDownloadUpdatesItFromTheFirstFileOnly)
{
    const QString first = realFile("nwn2_nwnx_include.erf");
    const QString second = realFile("nwn1ee_DockerDemo.mod");
    if (!QFile::exists(first) || !QFile::exists(second))
        GTEST_SKIP() << "real game files are not present";

    // Nothing is shown: the drop changes nothing and asks the storage nothing.
    const auto empty = projectWith({});
    WindDocPRJ* none = windowWith(empty);
    drop(control<QWidget>(none, u"ImageWell1"_s), {first});
    EXPECT_EQ(empty->getTotalProjectDownloadRows(), 0);
    EXPECT_TRUE(storage.log().isEmpty());
    EXPECT_FALSE(none->IsDocumentEdited());

    // Whole uploads are not kept, so the file goes up in segments with the bar shown.
    storage.refuseWholeUploads();
    // The first download is the one shown after opening, so castle.hak is what the drop below has
    // to update.
    const auto project = projectWith({u"castle.hak"_s, u"keep.tlk"_s});
    WindDocPRJ* w = windowWith(project);
    w->show();
    // A widget on a page that is not open gets no show event, so both the window and this page
    // have to be showing before the upload starts, or the counter would stay at 0.
    control<QTabWidget>(w, u"TabPanel1"_s)->setCurrentIndex(3);
    auto* bar = control<QProgressBar>(w, u"ProgressWorking"_s);
    int shown = 0;
    struct ShowCounter : QObject {
        int* count;
        explicit ShowCounter(int* c) : count(c) {}
        // Counts the moments at which the bar appears. By the time the drop returns the bar is
        // hidden again, so looking at it afterwards could not prove that it was shown. Returning
        // false passes the event on to the bar.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                ++*count;
            return false;
        }
    } counter(&shown);
    bar->installEventFilter(&counter);
    // The folder comes first and is passed over, so the first real file updates the download. The
    // second file is ignored: it gets no row, and the check at the end shows that it was not
    // uploaded either.
    drop(control<QWidget>(w, u"ImageWell1"_s), {root(), first, second});
    bar->removeEventFilter(&counter);

    EXPECT_GE(shown, 1);
    // The join proves that the file took the segmented way, during which the bar is in use.
    EXPECT_EQ(storage.joins.size(), 1);
    EXPECT_FALSE(bar->isVisibleTo(w));
    EXPECT_EQ(rows(w, 0), (QStringList{u"castle.hak"_s, u"keep.tlk"_s}));
    EXPECT_EQ(rows(w, 1), (QStringList{u"nwn2_nwnx_include.erf"_s, u"keep.tlk"_s}));
    EXPECT_EQ(w->selectedRow(), 0);
    const std::shared_ptr<ProjectDownload> updated = project->Download(u"castle.hak"_s);
    // The download keeps its key, castle.hak, while its name and digests now come from the dropped
    // file.
    EXPECT_EQ(updated->Name(), u"nwn2_nwnx_include.erf"_s);
    EXPECT_EQ(updated->SHA1(), toolDigest(u"sha1sum"_s, first));
    EXPECT_EQ(field(w, u"TFDownloadMd5"_s), toolDigest(u"md5sum"_s, first));
    EXPECT_TRUE(w->IsDocumentEdited());
    EXPECT_TRUE(storage.holds(u"a"_s, updated->SHA1()));
    QFile in(second);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_FALSE(storage.holds(u"a"_s, test::StorageStandIn::keyOf(in.readAll())));
}

TEST_F(WindDocPRJFiles, AStorageThatClosesEarlyOrAnswersGarbageStillGivesTheDownloads)
{
    const QString file = realFile("nwn2_nwnx_include.erf");
    if (!QFile::exists(file))
        GTEST_SKIP() << "real game files are not present";
    // Two ways for a storage to be useless: it drops the connection, or it answers with status 200
    // and a body that is no JSON. In both cases the row and the digests must still be there, since
    // they come from the local file and need no answer.
    for (const LocalHttpServer::Response& answer :
         {LocalHttpServer::Response().dropped(), LocalHttpServer::Response().withBody("<html>{{ not json")}) {
        LocalHttpServer broken;
        broken.setDefaultResponse(answer);
        ServiceAddresses::setOverride(ServiceAddress::FileStorage, broken.url(u"/a/"_s).toString());
        ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, broken.url(u"/b/"_s).toString());
        const auto project = projectWith({});
        WindDocPRJ* w = windowWith(project);
        drop(control<QWidget>(w, u"ImageWell2"_s), {file});
        EXPECT_EQ(rows(w, 1), QStringList{u"nwn2_nwnx_include.erf"_s});
        EXPECT_EQ(project->Download(u"filename_0"_s)->SHA1(), toolDigest(u"sha1sum"_s, file));
        // Shows that the storage really was asked, so the row was made in spite of the bad answers
        // and not because the upload was left out.
        EXPECT_GT(broken.requestCount(), 0);
    }
}

TEST_F(WindDocPRJFiles, DownloadFetchesOnlyWhatTheLocalCopyLacks)
{
    const QByteArray local = "local copy of the keep";
    writeFile(u"Application/PackageContents/keep.hak"_s, local);
    const QByteArray remote = "the castle from the storage";
    storage.put(u"a"_s, remote, u"castle.hak"_s);

    auto project = std::make_shared<ProjectItem>();
    auto keep = download(u"keep.hak"_s);
    // The SHA-1 is set in lower case while keyOf gives capitals in the storage's keys, so the
    // comparison with the local file has to ignore case, or the button would fetch a file that is
    // already there.
    keep->setSHA1(test::StorageStandIn::keyOf(local).toLower());
    project->setDownload(u"keep.hak"_s, keep);
    auto castle = download(u"castle.hak"_s);
    castle->setSHA1(test::StorageStandIn::keyOf(remote));
    project->setDownload(u"castle.hak"_s, castle);
    WindDocPRJ* w = windowWith(project);
    auto* fetch = control<QPushButton>(w, u"BevelButton3"_s);
    auto* show = control<QPushButton>(w, u"BTNDownloadShow"_s);

    // The local copy matches its SHA-1 (in lower case): nothing is fetched.
    EXPECT_TRUE(show->isEnabled());
    fetch->click();
    EXPECT_TRUE(storage.log().isEmpty());
    EXPECT_TRUE(fetch->isEnabled());
    EXPECT_EQ(readFile(package() + u"keep.hak"_s), local);

    // No local copy: fetched from the storage by its SHA-1, and "Show" opens its folder.
    w->DisplaySelectedFile(1);
    // The show button depends on a local copy. Selecting this row turns it off, and the finished
    // download below turns it on without the row being selected again.
    EXPECT_FALSE(show->isEnabled());
    fetch->click();
    EXPECT_FALSE(storage.log().isEmpty());
    EXPECT_EQ(readFile(package() + u"castle.hak"_s), remote);
    EXPECT_TRUE(show->isEnabled());
    EXPECT_EQ(w->selectedRow(), 1);
    FakeUrlOpener opener;
    // The opener is declared before the guard, so it is destroyed after it and is still alive for
    // as long as the guard is in force.
    const ScopedService<UrlOpener> guard(&opener, Services::setUrlOpener, Services::installedUrlOpener);
    show->click();
    ASSERT_EQ(opener.folders().size(), 1);
    // Canonical paths are compared because the same folder may be spelled with or without a slash
    // at the end, or through a symbolic link.
    EXPECT_EQ(QDir(opener.folders().first()).canonicalPath(), QDir(package()).canonicalPath());
}

// A download that no source gave is told with the warning icon, each source
// with what stopped it; the button is usable again and nothing is written.
TEST_F(WindDocPRJFiles, AFailedDownloadIsToldWithItsReason)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    LocalHttpServer slow;
    // At a scale of 1/60, one byte every 33 ms stands for one every 1.98 s, far below the floor of
    // 1024 bytes/s. The 60 s it may stay there pass in about 1 s of real time, while the 1000
    // bytes would need 33 s, so the floor is what ends the transfer.
    slow.setHandler([](const LocalHttpServer::Request& r) {
        // Probed at once, then one byte every 2 s at the tests' time scale.
        return r.method == "HEAD"
                   ? LocalHttpServer::Response().withHeader("Content-Length", "1000")
                   : LocalHttpServer::Response().withBody(QByteArray(1000, 'c')).trickledAfterHeaders(33);
    });
    auto project = std::make_shared<ProjectItem>();
    auto castle = download(u"castle.hak"_s);
    const QString address = slow.url(u"/castle.hak"_s).toString();
    // The other URL is the one source set, and there is no SHA-1 to ask the storage by, so the
    // message names a single address.
    castle->setOtherURL(address);
    project->setDownload(u"castle.hak"_s, castle);
    WindDocPRJ* w = windowWith(project);
    w->show();
    auto* fetch = control<QPushButton>(w, u"BevelButton3"_s);
    openPageOf(fetch);
    ASSERT_TRUE(fetch->isVisible());
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_EQ(dialogs().asked.size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs().asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(dialogs().asked.first().text,
              u"The file \"castle.hak\" was not downloaded: "_s + address
                  + u": the transfer stayed below 1024 bytes/s for 60 s."_s);
    EXPECT_TRUE(fetch->isEnabled());
    EXPECT_FALSE(QFile::exists(package() + u"castle.hak"_s));
}

// Closing the window while its Download waits on sources that trickle ends
// the transfer at once: no source after it is asked, nothing of the file
// stays, and the stop is told as one.
TEST_F(WindDocPRJFiles, ClosingTheWindowEndsItsDownload)
{
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    constexpr qsizetype kRecord = 1024 * 1024;
    LocalHttpServer vault;
    // Each source sends at twice the floor and closes at 90 %: some 6 s each at this scale.
    vault.setHandler([](const LocalHttpServer::Request& r) {
        if (r.method == "HEAD")
            return LocalHttpServer::Response().withHeader("Content-Length", QByteArray::number(kRecord));
        // The header promises 1048576 bytes and 943718 are sent, so even a source that ran to its
        // end would not give the file. At 2600 bytes every 17 ms that is 363 steps, or 6.2 s of
        // real time, long enough for the window to be closed in the middle.
        return LocalHttpServer::Response()
            .withRaw("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(kRecord) + "\r\n\r\n" +
                     QByteArray(kRecord * 9 / 10, 'c'))
            .paced(2600, 17);
    });
    // The storage holds a good copy under the download's SHA-1. If the window went on to further
    // sources after the stop, it would find the file here, and the empty log below would fail.
    storage.put(u"a"_s, QByteArray(kRecord, 'c'));
    auto project = std::make_shared<ProjectItem>();
    auto castle = download(u"castle.hak"_s);
    castle->setSize(QString::number(kRecord));
    castle->setSHA1(test::StorageStandIn::keyOf(QByteArray(kRecord, 'c')));
    castle->setOtherURL(vault.url(u"/1/castle.hak"_s).toString());
    castle->setVaultURL(vault.url(u"/2/castle.hak"_s).toString());
    castle->setNexusURL(vault.url(u"/3/castle.hak"_s).toString());
    project->setDownload(u"castle.hak"_s, castle);
    // QPointer turns null if closing deletes the window. The uses after the close therefore test w
    // first instead of following a pointer that may be gone.
    const QPointer<WindDocPRJ> w = windowWith(project);
    w->show();
    auto* fetch = control<QPushButton>(w, u"BevelButton3"_s);
    openPageOf(fetch);
    ASSERT_TRUE(fetch->isVisible());
    // The user closes the window once the first source sends.
    QObject context;
    // Has to be set up before the click, because mouseClick does not return until the download has
    // ended. The condition waits for the third request, which is the transfer itself after two
    // probes; closing earlier would test a stop during the probes.
    test::actPartWay(context, [&] { return vault.requestCount() >= 3; }, 300, [&] {
        if (w)
            w->close();
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(fetch, Qt::LeftButton);
    // The first source alone would run some 6 s more.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_EQ(vault.requestCount(), 3);  // the first source's two probes and its transfer
    EXPECT_TRUE(storage.log().isEmpty());
    // Hidden files are listed too, so a partial file under a hidden name would be found as well.
    EXPECT_TRUE(QDir(package()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_EQ(dialogs().asked.size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs().asked.first().text, u"The file \"castle.hak\" was not downloaded: the download was stopped."_s);
}

// Closing the window while a source's host name is still looked up ends
// the lookup at once: told as stopped, not later as a host not found, and
// no server is asked.
TEST_F(WindDocPRJFiles, ClosingTheWindowEndsTheNameLookupOfItsDownload)
{
    // Questions for a name get no answer while this object lives, so the lookup is still open when
    // the window closes. The counter is read with load because it may be changed from another
    // thread.
    SilentResolver names;
    LocalHttpServer vault;
    auto project = std::make_shared<ProjectItem>();
    auto castle = download(u"castle.hak"_s);
    castle->setSHA1(test::StorageStandIn::keyOf("castle"));
    // The port is that of a running server, so a request that got past the lookup would be counted
    // by vault. The test domain is reserved and belongs to no real host. The SHA-1 set above would
    // also allow the storage to be asked, which the empty storage log rules out.
    castle->setOtherURL(u"http://files.example.test:%1/castle.hak"_s.arg(vault.port()));
    project->setDownload(u"castle.hak"_s, castle);
    const QPointer<WindDocPRJ> w = windowWith(project);
    w->show();
    auto* fetch = control<QPushButton>(w, u"BevelButton3"_s);
    openPageOf(fetch);
    ASSERT_TRUE(fetch->isVisible());
    QObject context;
    test::actPartWay(context, [&] { return names.questions.load() >= 1; }, 0, [&] {
        if (w)
            w->close();
    });
    QTest::mouseClick(fetch, Qt::LeftButton);
    EXPECT_TRUE(!w || !w->isVisible());
    // The one question was put before the window closed; a second would mean that the lookup was
    // tried again after the stop.
    EXPECT_EQ(names.questions.load(), 1);
    EXPECT_EQ(vault.requestCount(), 0);
    EXPECT_TRUE(storage.log().isEmpty());
    ASSERT_EQ(dialogs().asked.size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs().asked.first().text, u"The file \"castle.hak\" was not downloaded: the download was stopped."_s);
}

// A source whose check is answered without the file says which answer it
// got, a 304 too, as the transfer itself would.
TEST_F(WindDocPRJFiles, ASourceAnsweringItsCheckWithoutTheFileIsNamedWithTheAnswer)
{
    LocalHttpServer vault;
    // The default answer serves the check and anything after it alike. A 304 is no error status,
    // yet it brings no file, so it has to end this source with a reason instead of passing as a
    // success.
    vault.setDefaultResponse(LocalHttpServer::Response().withStatus(304, "Not Modified"));
    auto project = std::make_shared<ProjectItem>();
    auto castle = download(u"castle.hak"_s);
    const QString address = vault.url(u"/castle.hak"_s).toString();
    castle->setOtherURL(address);
    project->setDownload(u"castle.hak"_s, castle);
    WindDocPRJ* w = windowWith(project);
    w->show();
    auto* fetch = control<QPushButton>(w, u"BevelButton3"_s);
    openPageOf(fetch);
    QTest::mouseClick(fetch, Qt::LeftButton);
    ASSERT_EQ(dialogs().asked.size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs().asked.first().text, u"The file \"castle.hak\" was not downloaded: "_s + address +
                                                u": the server answered with status 304 (not modified)."_s);
    EXPECT_FALSE(QFile::exists(package() + u"castle.hak"_s));
}

TEST_F(WindDocPRJFiles, SaveToApiIsShownOnlyWithBothSettings)
{
    struct Case {
        QString login, password;
        bool shown;
    };
    // Covers both settings empty, each one set alone, and both set: a login without a password is
    // not enough, nor the other way round.
    const Case cases[] = {{QString(), QString(), false}, {u"me"_s, QString(), false},
                          {QString(), u"secret"_s, false}, {u"me"_s, u"secret"_s, true}};
    for (const Case& c : cases) {
        App::kestinPreferences().AuthenticationFieldLoginAPI(c.login);
        App::kestinPreferences().AuthenticationFieldPasswordAPI(c.password);
        // Each case makes its window after both settings are in place, so the button's state comes
        // from this case and not from the one before.
        WindDocPRJ* w = keep(new WindDocPRJ);
        EXPECT_EQ(!control<QPushButton>(w, u"BTNSaveToAPI"_s)->isHidden(), c.shown)
            << c.login.toStdString() << '/' << c.password.toStdString();
    }
}

TEST_F(WindDocPRJFiles, SaveToApiEndsWhenTheServerStopsAnswering)
{
    App::kestinPreferences().AuthenticationFieldLoginAPI(u"me"_s);
    App::kestinPreferences().AuthenticationFieldPasswordAPI(u"secret"_s);
    App::kestinPreferences().NetworkGlobalTimeout(1);
    LocalHttpServer stalled;
    // The answer is held back for 6000 ms while the timeout is set to 1, so the wait must end
    // before any answer comes.
    stalled.enqueue(LocalHttpServer::Response().withBody("{}").withDelay(6000));
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, stalled.url(u"/api/"_s).toString());
    WindDocPRJ* w = windowWith(std::make_shared<ProjectItem>());
    auto* button = control<QPushButton>(w, u"BTNSaveToAPI"_s);
    button->click();
    // The failure is told with its reason, and the button works again.
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].icon, DialogIcon::Caution);
    EXPECT_TRUE(messages()[0].startsWith(u"The project was not saved to the public API. Could not reach the vault server "_s))
        << messages()[0].toStdString();
    EXPECT_TRUE(button->isEnabled());
    // The save is sent once: a save that timed out may still have reached the server, and a second
    // try could create the project twice.
    EXPECT_EQ(stalled.requestCount(), 1);
    App::kestinPreferences().NetworkGlobalTimeout(3);
}

TEST_F(WindDocPRJFiles, SaveToApiShowsTheOutcomeAndKeepsACreatedId)
{
    using Response = LocalHttpServer::Response;
    const auto answer = [](int status, const QByteArray& body) {
        return Response().withStatus(status, "Answer").withHeader("Content-Type", "application/json").withBody(body);
    };
    struct Case {
        const char* label;
        Response response;
        QStringList messages;
        QString shownId;
        bool edited;
    };
    const QString denied = u"You Do Not Have Permisssion To Upload This, Check Your API Login or Password."_s;
    // The id may sit in results, as an array or as one object, in the answer's own object, or in
    // an array at the top, and may be a text or a number. It has to be a whole number: 5abc is
    // quoted in the message and not taken. Where an id is taken, TFId shows it and the document
    // counts as edited; in the other cases the field stays at 0 and the document does not.
    const Case cases[] = {
        // A new project whose answer names no id is told so: the next save would create it again.
        {"saved, naming no id", answer(200, R"({"results":[]})"), {u"Saved To Public API. The vault's answer gave no usable id for the new project (it named none): check the vault before saving it again, or it may be created twice."_s}, u"0"_s, false},
        {"denied", answer(401, "{}"), {denied}, u"0"_s, false},
        {"failed", answer(500, "{}"), {u"The project was not saved to the public API. The vault server %1 answered with status 500."_s}, u"0"_s, false},
        // Status 200 is a save unless the answer names an error, whatever else it holds;
        // an answer that is no JSON is not the vault's.
        {"no JSON", answer(200, "<html>not json"), {u"The project was not saved to the public API. The vault server %1 answered the save with something that is not the vault's answer."_s}, u"0"_s, false},
        {"an id that is no whole number", answer(200, R"({"results":[{"id":"5abc"}]})"), {u"Saved To Public API. The vault's answer gave no usable id for the new project (\"5abc\"): check the vault before saving it again, or it may be created twice."_s}, u"0"_s, false},
        {"created, as an array", answer(200, R"([{"id":44}])"), {u"Saved To Public API"_s}, u"44"_s, true},
        {"an empty body", answer(200, ""), {u"Saved To Public API. The vault's answer gave no usable id for the new project (it was empty): check the vault before saving it again, or it may be created twice."_s}, u"0"_s, false},
        {"a bare success", answer(200, R"({"success":true})"), {u"Saved To Public API. The vault's answer gave no usable id for the new project (it named none): check the vault before saving it again, or it may be created twice."_s}, u"0"_s, false},
        {"error object", answer(200, R"({"error":"database unavailable"})"), {u"The project was not saved to the public API. The vault server %1 refused the save: database unavailable."_s}, u"0"_s, false},
        {"closed early", Response().dropped(), {u"The project was not saved to the public API. Could not reach the vault server %1: the connection was lost before the answer was complete."_s}, u"0"_s, false},
        {"created", answer(200, R"({"results":[{"id":"41"}]})"), {u"Saved To Public API"_s}, u"41"_s, true},
        {"created, results as one object", answer(200, R"({"results":{"id":"42"}})"), {u"Saved To Public API"_s}, u"42"_s, true},
        {"created, the object bare", answer(200, R"({"id":"43","projectname":"Castle"})"), {u"Saved To Public API"_s}, u"43"_s, true},
    };
    App::kestinPreferences().AuthenticationFieldLoginAPI(u"me"_s);
    App::kestinPreferences().AuthenticationFieldPasswordAPI(u"secret"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs().reset();
        // One answer is queued for the one click of each case. The dialogs were emptied just
        // before, so the messages compared below belong to this case alone.
        api.enqueue(c.response);
        auto project = std::make_shared<ProjectItem>();
        project->setProjectName(u"Castle"_s);
        WindDocPRJ* w = windowWith(project);
        auto* button = control<QPushButton>(w, u"BTNSaveToAPI"_s);
        button->click();
        QStringList expected = c.messages;
        // The server's address is known only at run time, so the expected texts carry a place
        // marker for it. The test for the marker matters because arg prints a warning when the
        // text has none.
        for (QString& text : expected)
            if (text.contains(u"%1"))
                text = text.arg(api.url(u"/api/"_s).toString());
        EXPECT_EQ(messages(), expected);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(control<QLineEdit>(w, u"TFId"_s)->text(), c.shownId);
        EXPECT_EQ(w->IsDocumentEdited(), c.edited);
        // A project without an id is sent with PUT, the method that creates it.
        EXPECT_EQ(api.requests().last().method, "PUT");
    }
}

// A new project saved once is updated by the next save, whatever shape the
// answer gave its id in: it is never created twice.
TEST_F(WindDocPRJFiles, ANewProjectSavedOnceIsUpdatedByTheNextSave)
{
    App::kestinPreferences().AuthenticationFieldLoginAPI(u"me"_s);
    App::kestinPreferences().AuthenticationFieldPasswordAPI(u"secret"_s);
    const auto answer = [](const QByteArray& body) {
        return LocalHttpServer::Response().withHeader("Content-Type", "application/json").withBody(body);
    };
    for (const QByteArray& created : {QByteArray(R"({"results":{"id":"88"}})"), QByteArray(R"({"id":88})")}) {
        SCOPED_TRACE(created.toStdString());
        dialogs().reset();
        // The server keeps its record over both rounds, so the requests of this round are those
        // after the number counted here.
        const qsizetype before = api.requestCount();
        // Two answers for two clicks. The first gives the id, once as a text and once as a number;
        // the second names none, which draws no warning this time because the project already has
        // its id.
        api.enqueue(answer(created));
        api.enqueue(answer(R"({"success":true})"));
        auto project = std::make_shared<ProjectItem>();
        project->setProjectName(u"Castle"_s);
        WindDocPRJ* w = windowWith(project);
        auto* button = control<QPushButton>(w, u"BTNSaveToAPI"_s);
        button->click();
        button->click();
        EXPECT_EQ(messages(), (QStringList{u"Saved To Public API"_s, u"Saved To Public API"_s}));
        const QList<LocalHttpServer::Request> sent = api.requests().mid(before);
        ASSERT_EQ(sent.size(), 2);
        // PUT creates and POST updates. The second click must find the id that the first answer
        // brought, or it would send another PUT.
        EXPECT_EQ(sent.at(0).method, "PUT");
        EXPECT_EQ(sent.at(1).method, "POST");
        // The id goes out as a text in both rounds, even where the answer gave it as the number
        // 88.
        EXPECT_TRUE(sent.at(1).body.startsWith(R"({"id":"88",)")) << sent.at(1).body.toStdString();
        EXPECT_EQ(control<QLineEdit>(w, u"TFId"_s)->text(), u"88"_s);
    }
}

// A window handed only a listing row posts nothing: the API would take the
// description and files it never loaded for empty ones.
TEST_F(WindDocPRJFiles, SaveToApiPostsNoListingRow)
{
    App::kestinPreferences().AuthenticationFieldLoginAPI(u"me"_s);
    App::kestinPreferences().AuthenticationFieldPasswordAPI(u"secret"_s);
    auto row = std::make_shared<ProjectItem>();
    row->parseJSON(JSONItem(uR"({"id":"1234","projectname":"Keep of Old"})"_s), false);
    // The mark is what stops the save. The row has an id and a name, so without it the project
    // would look like one that can be updated with POST.
    row->setListingRow(true);
    WindDocPRJ* w = windowWith(row);
    w->show();
    // The click below goes to the button like a user's, so the window has to be on the screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* button = control<QPushButton>(w, u"BTNSaveToAPI"_s);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{u"The project was not saved to the public API. Only its row of the vault "
                                      u"listing was loaded, without its description and files."_s});
    EXPECT_EQ(dialogs().asked.first().icon, DialogIcon::Caution);
    // Refused before anything is sent, and the button stays usable.
    EXPECT_EQ(api.requestCount(), 0);
    EXPECT_TRUE(button->isEnabled());
}

} // namespace
} // namespace wg
