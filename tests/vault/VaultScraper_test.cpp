// The vault scraper window driven headless: the range run with the entry
// scrape replaced by a recorder, then whole entries against stand-ins of the
// older vault site, the vault API and the file storage on 127.0.0.1.
#include "vault/gui/VaultScraper.h"

#include "platform/ServiceAddresses.h"
#include "platform/gui/SystemBeep.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/PartWay.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "vault/StorageStandIn.h"
#include "web/HTTPSocket.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// The window with its entry scrape and newest-id look-up replaced.
class RecordingScraper : public VaultScraper {
public:
    // What the window showed at the moment of the call. The values are copied because the run goes
    // on to change the progress bar and hides it at the end.
    struct Call {
        QString category;
        qint32 id;
        int maximum;
        int value;
        bool visible;
    };
    void LoadVaultPackage(const QString& category, qint32 id) override
    {
        // The call is recorded before the hook runs, so a hook can look at calls.last() to see
        // which category it is in.
        calls.append({category, id, progressWorking()->maximum(), progressWorking()->value(),
                      progressWorking()->isVisible()});
        if (during)
            during(id);
    }
    // A category missing from the table gives -1, which the window takes as an unknown newest id.
    // The look-ups are recorded too, so a test can tell which categories a pass really asked
    // about.
    qint32 VaultLastEntry(const QString& category) override
    {
        lookups.append(category);
        return newest.value(category, -1);
    }
    QList<Call> calls;
    QStringList lookups;
    QHash<QString, qint32> newest;
    // Runs inside the entry scrape, while the range run is still under way. Tests use it to press
    // Stop, close the window or read the status line in the middle of a run.
    std::function<void(qint32)> during;
};

// Drives the real buttons and fields of the window while the recorder takes the place of the
// scraping, so these tests see only the range logic, the log and the status line.
class VaultScraperRunTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        window = new RecordingScraper();
        // Only this category has a known newest id at the start; it is the one the window opens
        // with.
        window->newest.insert(u"NWN1 Modules"_s, 500);
        // A child widget of a hidden window reports itself as not visible, so the progress bar
        // checks need the window shown.
        window->show();
    }
    void TearDown() override
    {
        // A window that was closed may have deleted itself already. The pointer is then null, and
        // deleting null does nothing.
        delete window.data();
        TempRootTest::TearDown();
    }
    template <class T>
    T* control(const char* name)
    {
        // The lookup goes by object name and widget type and gives null when either does not
        // match. Callers dereference the result directly, so renaming a control in the window
        // breaks these tests.
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString log() { return control<QPlainTextEdit>("TextAreaLog")->toPlainText(); }
    QString status() { return control<QLabel>("StatusLabel")->text(); }
    void setRange(const QString& from, const QString& to)
    {
        control<QLineEdit>("fieldStartValue")->setText(from);
        control<QLineEdit>("fieldEndValue")->setText(to);
    }
    bool startButtonsEnabled()
    {
        return control<QPushButton>("ButtonStartOne")->isEnabled()
               && control<QPushButton>("ButtonStartRange")->isEnabled()
               && control<QPushButton>("ButtonProcessAll")->isEnabled();
    }
    // Becomes null by itself when the window is destroyed, which is how the closing test sees that
    // the window was released.
    QPointer<RecordingScraper> window;
};

TEST_F(VaultScraperRunTest, OpensWithItsDefaults)
{
    EXPECT_EQ(window->windowTitle(), u"Vault Scraper"_s);
    auto* popup = control<QComboBox>("PopupCategory");
    EXPECT_EQ(popup->count(), 67);
    EXPECT_EQ(popup->currentText(), u"NWN1 Modules"_s);
    EXPECT_EQ(popup->itemText(popup->count() - 1), u"Artwork"_s);
    for (const char* box : {"CBCacheVaultPages", "CBDownloadFiles", "CBUploadToVSS", "CBZRPAPIAdd", "CBZRPAPIUpdate",
                            "CBDeleteWhenDone"})
        EXPECT_TRUE(control<QCheckBox>(box)->isChecked()) << box;
    EXPECT_FALSE(control<QProgressBar>("ProgressWorking")->isVisible());
    EXPECT_TRUE(log().isEmpty());
    // Process All walks a list of its own with 31 categories, fewer than the 67 the popup offers.
    EXPECT_EQ(VaultScraper::processAllCategories().size(), 31);
}

TEST_F(VaultScraperRunTest, RangeRunCountsItsItems)
{
    // Text already in the log must stay, with the run's head line added below it on a new line.
    control<QPlainTextEdit>("TextAreaLog")->setPlainText(u"earlier"_s);
    setRange(u"10"_s, u"12"_s);
    control<QPushButton>("ButtonStartRange")->click();
    EXPECT_EQ(log(), u"earlier\nStarting Category NWN1 Modules From 10 To 12"_s);
    ASSERT_EQ(window->calls.size(), 3);
    // The columns are id, maximum and value. For 10 to 12 the maximum is 12 - 10 = 2, one less
    // than the number of items, so the third entry still shows 2 and not 3.
    const int expected[][3] = {{10, 2, 1}, {11, 2, 1}, {12, 2, 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window->calls.at(i).category, u"NWN1 Modules"_s);
        EXPECT_EQ(window->calls.at(i).id, expected[i][0]);
        EXPECT_EQ(window->calls.at(i).maximum, expected[i][1]);
        EXPECT_EQ(window->calls.at(i).value, expected[i][2]);
        EXPECT_TRUE(window->calls.at(i).visible);
    }
    EXPECT_EQ(status(), u"Completed 3 Items"_s);
    EXPECT_FALSE(control<QProgressBar>("ProgressWorking")->isVisible());
    EXPECT_TRUE(startButtonsEnabled());
}

TEST_F(VaultScraperRunTest, StatusLineNamesEachItem)
{
    QStringList statuses;
    // The status is read from within each entry, because the end of the run replaces it with the
    // "Completed" text.
    window->during = [&](qint32) { statuses.append(status()); };
    setRange(u"10"_s, u"12"_s);
    control<QPushButton>("ButtonStartRange")->click();
    EXPECT_EQ(statuses, (QStringList{u"Processing 10 ( item 1 out of 3 ) "_s, u"Processing 11 ( item 2 out of 3 ) "_s,
                                     u"Processing 12 ( item 3 out of 3 ) "_s}));
}

TEST_F(VaultScraperRunTest, StopEndsTheRunBetweenEntries)
{
    // Stop is pressed while entry 11 is being worked on. That entry still finishes and is counted,
    // and 12 is never begun, hence 2 items out of 3.
    window->during = [&](qint32 id) {
        if (id == 11)
            control<QPushButton>("ButtonStop")->click();
    };
    setRange(u"10"_s, u"12"_s);
    control<QPushButton>("ButtonStartRange")->click();
    ASSERT_EQ(window->calls.size(), 2);
    EXPECT_EQ(status(), u"Canceled NWN1 Modules after 2 Items out of 3"_s);
    EXPECT_FALSE(control<QProgressBar>("ProgressWorking")->isVisible());
    EXPECT_TRUE(startButtonsEnabled());
}

TEST_F(VaultScraperRunTest, RangeFieldRules)
{
    // from and to are typed in; fromAfter and toAfter are what the fields must show after the
    // click, since the run writes its corrected bounds back into them.
    struct Case {
        QString from, to;
        QString fromAfter, toAfter;
        qsizetype calls;
        bool beeps;
    };
    // A missing, zero or negative From becomes 1, so -5 to 2 scrapes entries 1 and 2. A To above
    // the newest id is lowered to it: 498 to 900 scrapes 498, 499 and 500. An empty To takes the
    // newest id, which makes the last case 500 entries long.
    const Case cases[] = {
        {QString(), u"3"_s, u"1"_s, u"3"_s, 3, false},
        {u"0"_s, u"2"_s, u"1"_s, u"2"_s, 2, false},
        {u"-5"_s, u"2"_s, u"1"_s, u"2"_s, 2, false},
        {u"7"_s, u"7"_s, u"7"_s, u"7"_s, 1, false},       // one entry, no head line
        {u"9"_s, u"4"_s, u"9"_s, u"4"_s, 0, false},       // nothing, no beep
        {u"498"_s, u"900"_s, u"498"_s, u"500"_s, 3, false}, // held to the newest id
        {u"1"_s, QString(), u"1"_s, u"500"_s, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from + u".."_s + c.to).toStdString());
        window->calls.clear();
        setRange(c.from, c.to);
        // The beep counter runs on across tests, so only the difference over the click is
        // compared.
        const quint64 beeps = SystemBeep::count();
        control<QPushButton>("ButtonStartRange")->click();
        EXPECT_EQ(window->calls.size(), c.calls);
        EXPECT_EQ(control<QLineEdit>("fieldStartValue")->text(), c.fromAfter);
        EXPECT_EQ(control<QLineEdit>("fieldEndValue")->text(), c.toAfter);
        EXPECT_EQ(SystemBeep::count() - beeps, c.beeps ? 1u : 0u);
    }
    // The log was not cleared between the cases, so it still covers the 7 to 7 run.
    EXPECT_FALSE(log().contains(u"From 7 To 7"_s));

    // A category whose newest id is unknown: To shows -1 and the button beeps.
    control<QComboBox>("PopupCategory")->setCurrentText(u"NWN2 Tools"_s);
    window->calls.clear();
    setRange(u"1"_s, QString());
    const quint64 beeps = SystemBeep::count();
    control<QPushButton>("ButtonStartRange")->click();
    // The -1 from the look-up is written into the field as it is. Nothing is scraped, as with 9 to
    // 4 above, but here the button beeps.
    EXPECT_EQ(control<QLineEdit>("fieldEndValue")->text(), u"-1"_s);
    EXPECT_EQ(SystemBeep::count() - beeps, 1u);
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST_F(VaultScraperRunTest, ScrapeTakesFromOnly)
{
    // An empty From is refused with a beep here; it does not fall back to 1 as it does for a
    // range.
    setRange(QString(), u"5"_s);
    quint64 beeps = SystemBeep::count();
    control<QPushButton>("ButtonStartOne")->click();
    EXPECT_EQ(SystemBeep::count() - beeps, 1u);
    EXPECT_TRUE(window->calls.isEmpty());
    // The To value of 9 must have no effect: entry 4 alone is scraped, and no head line is logged.
    setRange(u"4"_s, u"9"_s);
    beeps = SystemBeep::count();
    control<QPushButton>("ButtonStartOne")->click();
    EXPECT_EQ(SystemBeep::count(), beeps);
    ASSERT_EQ(window->calls.size(), 1);
    EXPECT_EQ(window->calls.at(0).id, 4);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(VaultScraperRunTest, StopDuringOneEntryDoesNotCarryOver)
{
    // The hook reacts to entry 4 only, so the range run that follows is not stopped by it.
    window->during = [&](qint32 id) {
        if (id == 4)
            control<QPushButton>("ButtonStop")->click();
    };
    setRange(u"4"_s, QString());
    control<QPushButton>("ButtonStartOne")->click();
    // The flag is still set once the single entry is over. If the next start did not clear it, the
    // range run would end early.
    EXPECT_TRUE(window->bKillProcessing);
    setRange(u"10"_s, u"12"_s);
    control<QPushButton>("ButtonStartRange")->click();  // the start clears the flag
    EXPECT_EQ(window->calls.size(), 1 + 3);
    EXPECT_EQ(status(), u"Completed 3 Items"_s);
}

TEST_F(VaultScraperRunTest, StopDuringProcessAllEndsThePass)
{
    // The newest ids are kept small so that the pass is short. The third category has entries as
    // well, which shows that it is skipped because of the stop and not for want of work.
    window->newest.insert(u"NWN1 Gameworlds"_s, 4);
    window->newest.insert(u"NWN2 Modules English"_s, 6);
    // Replaces the 500 from SetUp.
    window->newest.insert(u"NWN1 Modules"_s, 3);
    window->during = [&](qint32 id) {
        // Entry 2 exists in the first category too, so the hook checks the category before it
        // presses Stop.
        if (id == 2 && window->calls.last().category == u"NWN1 Gameworlds")
            control<QPushButton>("ButtonStop")->click();
    };
    control<QPushButton>("ButtonProcessAll")->click();
    // Three entries of the first category, then two of the second, where Stop was pressed during
    // entry 2.
    EXPECT_EQ(window->calls.size(), 3 + 2);
    EXPECT_EQ(log(), u"Starting Category NWN1 Modules From 1 To 3\nStarting Category NWN1 Gameworlds From 1 To 4"_s);
    EXPECT_EQ(status(), u"Canceled NWN1 Gameworlds after 2 Items out of 4"_s);
    EXPECT_EQ(window->lookups.size(), 2);  // later categories return at once
    EXPECT_TRUE(startButtonsEnabled());
}

TEST_F(VaultScraperRunTest, ClosingDuringARunEndsItAndReleasesTheWindow)
{
    // The range has 391 entries, and closing during the second one must end the run there.
    window->during = [&](qint32 id) {
        if (id == 11)
            window->close();
    };
    setRange(u"10"_s, u"400"_s);
    control<QPushButton>("ButtonStartRange")->click();
    // The window is still read after click() returns, so it has to outlive its own run. It is
    // released later, while qWaitFor lets events run.
    EXPECT_EQ(window->calls.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
}

// ---- Whole entries ------------------------------------------------------------------------

QByteArray downloadRow(const QByteArray& link)
{
    return "<tr><td><a href=\"" + link + "\" class=\"dl\">" + link
           + "</a><span>Castle<br>Submitted: 2008-01-02 / Last Updated: 2009-03-04</span></td><td>zip</td>"
             "<td>1 KB</td><td>77</td><td>The module</td></tr>\n";
}

QByteArray entryPage(qint32 id, int downloads)
{
    // The title cells come without an opening row tag because the page frame below ends its table
    // start with one.
    QByteArray rows = "<td>Title</td><td>Castle " + QByteArray::number(id) + "</td></tr>\n";
    for (int i = 1; i <= downloads; ++i)
        rows += downloadRow("files/f" + QByteArray::number(i) + ".zip");
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><body>\n"
           "<!------Column #1 - Title, Screens, Data--->\n<span class=\"file_score\">9.25</span><br>"
           "12 votes<br><a name=\"stats\">\n<!------START OF IMAGE CODE--->\n<img src=\"s.jpg\">\n"
           "<!------Start of Data--->\n<a href=\"Vote.php?UID="
           + QByteArray::number(id) + "&WHICHSECTION=Modules&x=1\">vote</a>\n<table><tr>" + rows
           + "</TABLE>\n<!------End of Data--->\n</body></html>";
}

class VaultScraperEntryTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, site.url(u"/"_s).toString());
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, api.url(u"/api/"_s).toString());
        ServiceAddresses::setOverride(ServiceAddress::FileStorage, storage.base(u"a"_s));
        ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, storage.base(u"b"_s));
        // The mod site shares the vault site's server under "/mods/", a path the handler answers
        // with 404.
        ServiceAddresses::setOverride(ServiceAddress::ModSite, site.url(u"/mods/"_s).toString());
        App::kestinPreferences().AuthenticationFieldLoginAPI(u"login"_s);
        // The page is built for entry 10 whatever id is asked for, which is why the tests scrape
        // entry 10.
        site.setHandler([this](const LocalHttpServer::Request& r) {
            if (r.target.startsWith("/View.php") && slowPage)
                return LocalHttpServer::Response().withBody(entryPage(10, downloads)).trickledAfterHeaders(33);
            if (r.target.startsWith("/View.php"))
                return LocalHttpServer::Response().withBody(entryPage(10, downloads));
            // The probe announces the same 1000 bytes that the slow body has. At one byte every 33
            // ms the file takes about 33 s.
            if (r.target.startsWith("/files/") && slowFiles) {
                // Probed at once, then one byte every 2 s at the tests' time scale.
                return r.method == "HEAD"
                           ? LocalHttpServer::Response().withHeader("Content-Length", "1000")
                           : LocalHttpServer::Response().withBody(QByteArray(1000, 'f')).trickledAfterHeaders(33);
            }
            if (r.target.startsWith("/files/"))
                return LocalHttpServer::Response().withBody("bytes of " + r.target);
            return LocalHttpServer::Response().withStatus(404, "Not Found");
        });
        api.setHandler([this](const LocalHttpServer::Request& r) {
            // The look-up of an entry: a result means the project exists and is to be updated, a
            // 404 that it has to be added.
            if (r.method == "GET" && r.target.startsWith("/api/project/vault/")) {
                if (inApi)
                    return LocalHttpServer::Response().withBody(R"({"results":[{"id":"55"}]})");
                return LocalHttpServer::Response().withStatus(404, "Not Found").withBody("{}");
            }
            // Adding and updating both go to this target and differ only in the request method, so
            // saveStatus decides the outcome of either.
            if (r.target == "/api/project/")
                return LocalHttpServer::Response().withStatus(saveStatus, "X").withBody(R"({"results":[{"id":"56"}]})");
            return LocalHttpServer::Response().withStatus(404, "Not Found").withBody("{}");
        });
        window = new VaultScraper();
        window->show();
        // Uploading starts out ticked. It is turned off here so that only the test about uploads
        // involves the storage.
        control<QCheckBox>("CBUploadToVSS")->setChecked(false);
    }
    void TearDown() override
    {
        delete window.data();
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    template <class T>
    T* control(const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString log() { return control<QPlainTextEdit>("TextAreaLog")->toPlainText(); }
    [[nodiscard]] int saves() const
    {
        int n = 0;
        // Counts by target alone, so both adding with PUT and updating with POST are included.
        for (const auto& r : api.requests())
            n += r.target == "/api/project/" ? 1 : 0;
        return n;
    }
    [[nodiscard]] int fileFetches() const
    {
        int n = 0;
        // Only GET counts, because a file may be probed with HEAD before it is fetched.
        for (const auto& r : site.requests())
            n += r.method == "GET" && r.target.startsWith("/files/") ? 1 : 0;
        return n;
    }
    void scrape(qint32 id)
    {
        control<QLineEdit>("fieldStartValue")->setText(QString::number(id));
        // The entry is worked through inside click(), so callers can check the log and the servers
        // straight afterwards.
        control<QPushButton>("ButtonStartOne")->click();
    }
    // Scrapes entry 10 and closes the window 300 ms after `ready` holds, as
    // the user who gives up waiting: the run ends at once and the window goes.
    void scrapeClosedPartWay(std::function<bool()> ready)
    {
        QObject context;
        test::actPartWay(context, std::move(ready), 300, [&] {
            if (window)
                window->close();
        });
        // The limit of 10 s lies far below what the slow transfers need when left alone, so
        // staying under it shows that closing cut the transfer short.
        QElapsedTimer clock;
        clock.start();
        scrape(10);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    }

    LocalHttpServer site;
    LocalHttpServer api;
    test::StorageStandIn storage;
    QPointer<VaultScraper> window;
    // The number of download rows on the entry's page.
    std::atomic<int> downloads{1};
    // Whether the API's look-up finds the entry, which decides between adding and updating.
    std::atomic<bool> inApi{false};
    std::atomic<int> saveStatus{200};
    std::atomic<bool> slowFiles{false};
    std::atomic<bool> slowPage{false};  ///< the entry's page trickles: a byte every 33 ms
};

TEST_F(VaultScraperEntryTest, AddsOrUpdatesAndCountsEntries)
{
    // The counter is static and keeps its value from earlier tests, so the expected numbers are
    // taken relative to it.
    const qint32 before = VaultScraper::entryCounter();
    scrape(10);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(api.requests().last().method, "PUT");
    // Each line goes after a line end, the first one too.
    EXPECT_EQ(log(), u"\nAdding Modules:10 Castle 10  ("_s + QString::number(before + 1) + u')');
    EXPECT_EQ(control<QComboBox>("PopupCategory")->currentText(), u"NWN1 Modules"_s);
    EXPECT_EQ(window->iModIndex, 10);
    EXPECT_EQ(window->sVaultCategory, u"Modules"_s);

    inApi = true;
    scrape(10);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(api.requests().last().method, "POST");
    EXPECT_TRUE(log().endsWith(u"\nUpdating Modules:10 Castle 10  ("_s + QString::number(before + 2) + u')'));

    // Already in the API with the update box off: nothing downloaded, saved or logged.
    control<QCheckBox>("CBZRPAPIUpdate")->setChecked(false);
    const int fetches = fileFetches();
    scrape(10);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(fileFetches(), fetches);
    // Each logged entry begins with a line end, so two line ends mean that the third scrape logged
    // nothing.
    EXPECT_EQ(log().count(u'\n'), 2);
}

TEST_F(VaultScraperEntryTest, MoreThanTenDownloadsAreSavedFileByFile)
{
    inApi = true;
    // Ten downloads is the last count that is still saved with a single request.
    downloads = 10;
    scrape(10);
    EXPECT_EQ(saves(), 1);

    downloads = 11;
    // The first scrape left a cached page with ten rows. Caching is turned off and the stored
    // contents are removed, otherwise the second scrape could read the old page and miss the
    // eleventh file.
    control<QCheckBox>("CBCacheVaultPages")->setChecked(false);
    QDir(root() + u"Application/VaultContents"_s).removeRecursively();
    scrape(10);
    // One save from the first scrape, eleven for the files and one more for the entry, 13 in all.
    EXPECT_EQ(saves(), 1 + 11 + 1);
    EXPECT_TRUE(log().endsWith(u"Updating Modules:10 Castle 10  ("_s + QString::number(VaultScraper::entryCounter()) + u')'));
}

// A file that a time bound cut is told, in the log and with the warning
// icon, with the bound that cut it; the entry itself is still saved.
TEST_F(VaultScraperEntryTest, ACutDownloadIsToldWithItsReason)
{
    // At this scale the 60 s bound is over after about 1 s, long before the 33 s trickle ends. The
    // message still names the unscaled 60 s.
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    slowFiles = true;
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    // The dialog service is shared between tests, so earlier dialogs have to be dropped before
    // asked is counted.
    dialogs.reset();
    scrape(10);
    EXPECT_EQ(saves(), 1);
    const QString reason = u"the transfer stayed below 1024 bytes/s for 60 s"_s;
    EXPECT_TRUE(log().contains(u"\nDownload Failed The file \"f1.zip\" was not downloaded: "_s)) << log().toStdString();
    EXPECT_TRUE(log().contains(reason)) << log().toStdString();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().icon, DialogIcon::Caution);
    EXPECT_TRUE(dialogs.asked.first().text.contains(reason)) << dialogs.asked.first().text.toStdString();
}

// Closing the window while an entry's file trickles in ends that download
// at once: nothing of the file stays, and the window goes after the entry.
TEST_F(VaultScraperEntryTest, ClosingTheWindowEndsTheFileDownloadAtWork)
{
    slowFiles = true;  // some 33 s for the file
    // Waits for the GET and not for the probe, so that the window closes during the transfer
    // itself.
    scrapeClosedPartWay([&] { return fileFetches() >= 1; });
    EXPECT_EQ(fileFetches(), 1);
    // Hidden files are listed too, so a partial file left under a hidden name would also be found.
    EXPECT_TRUE(QDir(root() + u"Application/PackageContents"_s).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Closing the window while the entry's own page trickles in ends that read
// at once: no file of the entry is fetched, nothing is saved to the API, and
// the window goes.
TEST_F(VaultScraperEntryTest, ClosingTheWindowEndsThePageReadAtWork)
{
    slowPage = true;  // the page alone would take its whole 30 s deadline
    scrapeClosedPartWay([&] { return site.requestCount() >= 1; });
    EXPECT_EQ(fileFetches(), 0);
    EXPECT_EQ(saves(), 0);
    // The page request is the only one the site sees: no second try, and not even a probe for a
    // file, which fileFetches() would not count.
    EXPECT_EQ(site.requestCount(), 1);
}

// A file whose upload the storage did not take is told, in the log and with
// the warning icon, with what stopped the upload.
TEST_F(VaultScraperEntryTest, AFailedUploadIsToldWithItsReason)
{
    control<QCheckBox>("CBUploadToVSS")->setChecked(true);
    // Refusing whole uploads leaves the way by segments, where the first segment then fails
    // through all 7 tries that the message names.
    storage.refuseWholeUploads();
    storage.failSegment(1, 100);
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    scrape(10);
    const QString failure = u"The upload of \"f1.zip\" to "_s + storage.base(u"a"_s) +
                            u" stopped at segment 1 of 1, after 7 tries: the service answered with status 500."_s;
    EXPECT_TRUE(log().contains(u"\nUpload Failed "_s + failure)) << log().toStdString();
    // The file itself came down without trouble, so the failure must be reported as an upload
    // failure only.
    EXPECT_FALSE(log().contains(u"Download Failed"_s)) << log().toStdString();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(dialogs.asked.first().text, failure);
}

TEST_F(VaultScraperEntryTest, RefusedSaveInTheFileLoopLogsOnceAndEndsTheEntry)
{
    inApi = true;
    // Twelve files are over the limit of ten, so the entry is saved file by file. The 401 on the
    // first of these saves must end the loop: one save, one fetched file and one log line instead
    // of twelve.
    downloads = 12;
    saveStatus = 401;
    scrape(10);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(log().count(u"Authentication Error Modules:10 Castle 10"_s), 1);
    EXPECT_EQ(fileFetches(), 1);
}

// A save the API refuses for another reason than the login is told, in the
// log and with the warning icon, with the server's answer.
TEST_F(VaultScraperEntryTest, ASaveTheApiRefusesIsToldWithItsReason)
{
    // A 500 takes a different path from the 401 above: the reason is logged and also shown in a
    // dialog.
    saveStatus = 500;
    ScriptedDialogService& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    scrape(10);
    EXPECT_EQ(saves(), 1);
    const QString failure = u"Modules:10 Castle 10: The vault server "_s + api.url(u"/api/"_s).toString() +
                            u" answered with status 500"_s;
    EXPECT_TRUE(log().contains(u"\nSave Failed "_s + failure)) << log().toStdString();
    // The "Adding" line stands for a save that went through, so it must be absent here.
    EXPECT_FALSE(log().contains(u"Adding "_s)) << log().toStdString();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(dialogs.asked.first().text, u"The project was not saved to the public API: "_s + failure);
}

TEST_F(VaultScraperEntryTest, EntryThatCannotBeReadLogsNothing)
{
    // Replaces the fixture's handler, so the entry's page is answered with 404 as well.
    site.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::Response().withStatus(404, "Not Found"); });
    const qint32 before = VaultScraper::entryCounter();
    scrape(10);
    EXPECT_TRUE(log().isEmpty());
    // An entry that could not be read does not use up a number of the counter.
    EXPECT_EQ(VaultScraper::entryCounter(), before);
    EXPECT_EQ(saves(), 0);
}

} // namespace
} // namespace wg
