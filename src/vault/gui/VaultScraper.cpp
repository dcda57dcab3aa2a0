#include "vault/gui/VaultScraper.h"

#include "ui_VaultScraper.h"

#include "documents/frmProgress.h"
#include "foundation/FileUtilities.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "games/NeverwinterFunctions.h"
#include "platform/EventYield.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/EscapeCloses.h"
#include "platform/gui/SystemBeep.h"
#include "vault/ProjectDownload.h"
#include "vault/ProjectItem.h"
#include "vault/VaultStorageAPI.h"
#include "vault/VaultValues.h"

#include <QCloseEvent>
#include <QScopeGuard>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace wg {

namespace {

constexpr qint32 kRangeLimit = 199999;
constexpr qint32 kProcessAllLimit = 150;
// Entries with more downloads than this, already in the API, are saved after each file.
constexpr qint32 kPerFileSaveRows = 10;

qint32 g_counter = 0;

QString number(qint64 value) { return QString::number(value); }

} // namespace

QPointer<VaultScraper> VaultScraper::s_instance;

VaultScraper* VaultScraper::instance() { return s_instance.data(); }

VaultScraper* VaultScraper::showSingle()
{
    if (s_instance.isNull())
        s_instance = new VaultScraper();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

QStringList VaultScraper::categoryRows()
{
    return {u"NWN1 Modules"_s, u"NWN1 Gameworlds"_s, u"-"_s, u"NWN1 Hakpaks"_s, u"-"_s, u"NWN1 Models"_s,
            u"NWN1 Creatures"_s, u"-"_s, u"NWN1 Scripts"_s, u"-"_s, u"NWN1 Characters"_s, u"NWN1 Portraits"_s, u"-"_s,
            u"NWN1 Prefabs"_s, u"-"_s, u"NWN1 Sounds"_s, u"NWN1 Textures"_s, u"-"_s, u"NWN1 Ideas"_s,
            u"NWN1 Screenshots"_s, u"NWN1 Movies"_s, u"NWN1 Links"_s, u"NWN1 Community News"_s, u"NWN1 Other"_s,
            u"-"_s, u"NWN2 Modules English"_s, u"NWN2 Modules International"_s, u"NWN2 Gameworlds"_s, u"-"_s,
            u"NWN2 Hakpaks Original"_s, u"NWN2 Hakpaks Combined"_s, u"NWN2 Hakpaks Module Specific"_s, u"NWN2 PWC"_s,
            u"-"_s, u"NWN2 Models"_s, u"-"_s, u"NWN2 Tools"_s, u"NWN2 Plugins"_s, u"-"_s, u"NWN2 Characters"_s,
            u"NWN2 Portraits"_s, u"-"_s, u"NWN2 Prefab Areas"_s, u"NWN2 Prefab Placeables"_s, u"-"_s,
            u"NWN2 Scripts"_s, u"NWN2 UI"_s, u"-"_s, u"NWN2 Visual Effects"_s, u"NWN2 Textures"_s, u"-"_s,
            u"NWN2 Tutorials"_s, u"NWN2 Strategies"_s, u"-"_s, u"NWN2 Ideas"_s, u"NWN2 User Screen Shots"_s,
            u"NWN2 Movies"_s, u"NWN2 Articles"_s, u"NWN2 Reviews"_s, u"NWN2 Community News"_s, u"NWN2 Game Info"_s,
            u"NWN2 Links"_s, u"NWN2 Other"_s, u"-"_s, u"Fan Fiction"_s, u"Portfolios"_s, u"Artwork"_s};
}

QStringList VaultScraper::processAllCategories()
{
    return {u"NWN1 Modules"_s, u"NWN1 Gameworlds"_s, u"NWN2 Modules English"_s, u"NWN2 Modules International"_s,
            u"NWN2 Gameworlds"_s, u"NWN1 Hakpaks"_s, u"NWN2 Hakpaks Original"_s, u"NWN2 Hakpaks Combined"_s,
            u"NWN2 Hakpaks Module Specific"_s, u"NWN2 PWC"_s, u"NWN1 Models"_s, u"NWN1 Creatures"_s,
            u"NWN1 Scripts"_s, u"NWN2 Models"_s, u"NWN2 Tools"_s, u"NWN2 Plugins"_s, u"NWN1 Other"_s,
            u"NWN2 Other"_s, u"NWN1 Characters"_s, u"NWN1 Portraits"_s, u"NWN1 Prefabs"_s, u"NWN1 Sounds"_s,
            u"NWN1 Textures"_s, u"NWN2 Characters"_s, u"NWN2 Portraits"_s, u"NWN2 Prefab Areas"_s,
            u"NWN2 Prefab Placeables"_s, u"NWN2 Scripts"_s, u"NWN2 UI"_s, u"NWN2 Visual Effects"_s,
            u"NWN2 Textures"_s};
}

qint32 VaultScraper::entryCounter() { return g_counter; }

VaultScraper::VaultScraper(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::VaultScraper>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    for (const QString& row : categoryRows()) {
        if (row == u"-")
            ui->PopupCategory->insertSeparator(ui->PopupCategory->count());
        else
            ui->PopupCategory->addItem(row);
    }
    ui->PopupCategory->setCurrentIndex(0);
    ui->ProgressWorking->setVisible(false);
    ControlAnchor::anchor(ui->TextAreaLog, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    connectHandlers();
}

VaultScraper::~VaultScraper()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QProgressBar* VaultScraper::progressWorking() const { return ui->ProgressWorking; }

void VaultScraper::connectHandlers()
{
    connectHandler(ui->ButtonStartOne, &QPushButton::clicked, this, &VaultScraper::ButtonStartOne_Action);
    connectHandler(ui->ButtonStartRange, &QPushButton::clicked, this, &VaultScraper::ButtonStartRange_Action);
    connectHandler(ui->ButtonProcessAll, &QPushButton::clicked, this, &VaultScraper::ButtonProcessAll_Action);
    connectHandler(ui->ButtonStop, &QPushButton::clicked, this, &VaultScraper::ButtonStop_Action);
}

void VaultScraper::closeEvent(QCloseEvent* event)
{
    if (s_instance == this)
        s_instance = nullptr;
    // A run at work ends after its entry and then releases the window; the
    // file download at work ends at once.
    if (m_runs.close()) {
        bKillProcessing = true;
        std::exchange(m_transfers, TransferStop()).stop();
    }
    QWidget::closeEvent(event);
}

template <class F>
void VaultScraper::run(F&& work)
{
    m_runs.run(work, [this](bool idle) { setStartButtonsEnabled(idle); });
}

void VaultScraper::setStartButtonsEnabled(bool enabled)
{
    ui->ButtonStartOne->setEnabled(enabled);
    ui->ButtonStartRange->setEnabled(enabled);
    ui->ButtonProcessAll->setEnabled(enabled);
}

qint32 VaultScraper::VaultLastEntry(const QString& category) { return NeverwinterFunctions::VaultLastEntry(category); }

void VaultScraper::ButtonStartOne_Action()
{
    bKillProcessing = false;
    const qint32 id = VaultValues::leadingInt(ui->fieldStartValue->text());
    const QString category = ui->PopupCategory->currentText();
    if (category.isEmpty() || id <= 0) {
        SystemBeep::beep();
        return;
    }
    run([&] { LoadVaultPackage(category, id); });
}

void VaultScraper::ButtonStartRange_Action()
{
    bKillProcessing = false;
    const QString category = ui->PopupCategory->currentText();
    if (ui->fieldStartValue->text().isEmpty() || VaultValues::leadingInt(ui->fieldStartValue->text()) < 1)
        ui->fieldStartValue->setText(u"1"_s);
    if (ui->fieldEndValue->text().isEmpty())
        ui->fieldEndValue->setText(number(VaultLastEntry(category)));
    const qint32 first = VaultValues::leadingInt(ui->fieldStartValue->text());
    const qint32 last = VaultValues::leadingInt(ui->fieldEndValue->text());
    if (category.isEmpty() || first <= 0 || last <= 0) {
        SystemBeep::beep();
        return;
    }
    run([&] {
        if (first == last)
            LoadVaultPackage(category, first);
        else if (first < last)
            LoadVaultPackages(category, first, last, kRangeLimit);
    });
}

void VaultScraper::ButtonProcessAll_Action()
{
    run([this] {
        bKillProcessing = false;
        for (const QString& category : processAllCategories()) {
            if (m_runs.closed())
                return;
            LoadVaultPackages(category, 1, -1, kProcessAllLimit);
        }
    });
}

void VaultScraper::ButtonStop_Action() { bKillProcessing = true; }

void VaultScraper::scrollLogToEnd()
{
    QScrollBar* bar = ui->TextAreaLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void VaultScraper::appendLogLine(const QString& line)
{
    // The line end goes before the line, so the log never ends with one; the
    // field's own line end is LF.
    EditorText::setPlainText(*ui->TextAreaLog, EditorText::of(*ui->TextAreaLog) + u'\n' + line);
    scrollLogToEnd();
}

void VaultScraper::LoadVaultPackages(const QString& category, qint32 first, qint32 lastArgument, qint32 limit)
{
    if (bKillProcessing)
        return;
    qint32 last = lastArgument;
    const qint32 newest = VaultLastEntry(category);
    if (last < 1 || last > newest)
        last = newest;
    if (first < 1 || last < 1 || first >= last)
        return;

    QString log = EditorText::of(*ui->TextAreaLog);
    if (!log.isEmpty())
        log += u'\n';
    ui->fieldStartValue->setText(number(first));
    ui->fieldEndValue->setText(number(last));
    EditorText::setPlainText(*ui->TextAreaLog, log + u"Starting Category "_s + category + u" From "_s + number(first) +
                                                   u" To "_s + number(last));
    scrollLogToEnd();

    const qint64 count = qint64(last) - first + 1;
    // Consecutive entries without a file; nothing acts on it reaching the limit.
    qint32 withoutFile = 0;
    Q_UNUSED(limit);
    for (qint64 id = first; id <= last; ++id) {
        if (bKillProcessing) {
            if (!m_runs.closed()) {
                ui->StatusLabel->setText(u"Canceled "_s + category + u" after "_s + number(id - first)
                                         + u" Items out of "_s + number(count));
                ui->ProgressWorking->setVisible(false);
                ui->ProgressWorking->repaint();
            }
            return;
        }
        ui->StatusLabel->setText(u"Processing "_s + number(id) + u" ( item "_s + number(id - first + 1)
                                 + u" out of "_s + number(count) + u" ) "_s);
        ui->ProgressWorking->setMaximum(static_cast<int>(std::max<qint64>(qint64(last) - first, 1)));
        ui->ProgressWorking->setValue(static_cast<int>(std::max<qint64>(id - first, 1)));
        ui->ProgressWorking->setVisible(true);
        ui->ProgressWorking->repaint();
        LoadVaultPackage(category, static_cast<qint32>(id));
        withoutFile = bHasFile ? 0 : withoutFile + 1;
        EventYield::yieldNow();
    }
    ui->StatusLabel->setText(u"Completed "_s + number(count) + u" Items"_s);
    ui->ProgressWorking->setVisible(false);
    ui->ProgressWorking->repaint();
}

void VaultScraper::LoadVaultPackage(const QString& category, qint32 id)
{
    bHasFile = false;
    ui->PopupCategory->setCurrentIndex(KestinUIFunctions::IndexOfPopupRow(ui->PopupCategory, category, false, false));
    if (id < 1 || category.isEmpty())
        return;

    ProjectItem item;
    item.setStop(m_transfers);
    item.SetPrefCacheVaultPages(ui->CBCacheVaultPages->isChecked());
    item.SetPrefDownloadFilesAsProccessing(ui->CBDownloadFiles->isChecked());
    item.SetPrefDeleteAfterUploading(ui->CBDeleteWhenDone->isChecked());
    item.SetPrefUploadToVSS(ui->CBUploadToVSS->isChecked());
    item.SetPrefAPIAdd(ui->CBZRPAPIAdd->isChecked());
    item.SetPrefAPIUpdate(ui->CBZRPAPIUpdate->isChecked());

    iModIndex = id;
    sVaultCategory = NeverwinterFunctions::StringToVaultCategory(category);
    sVaultDisplayedCategory = sVaultCategory;
    item.VaultLoadData(sVaultCategory, iModIndex);
    if (!item.ParseIsSuccessful())
        return;

    ProgressBarAdapter progress(ui->ProgressWorking);
    item.setProgessBar(&progress);
    ui->ProgressWorking->setVisible(false);
    ui->ProgressWorking->repaint();

    ++g_counter;
    QString status;
    const auto logLine = [&] {
        appendLogLine(status + item.VaultCategory() + u':' + number(item.VaultId()) + u' ' + item.ProjectName()
                      + u"  ("_s + number(g_counter) + u')');
    };

    const bool inApi = item.Id() > 0;
    if (!(inApi ? ui->CBZRPAPIUpdate : ui->CBZRPAPIAdd)->isChecked())
        return;

    if (ui->CBDownloadFiles->isChecked()) {
        QStringList failures;
        QStringList uploadFailures;
        // A file that came from no source, or whose upload stopped, is told,
        // with why, once the item's files are done.
        const auto tellFailures = qScopeGuard([&] {
            if ((failures.isEmpty() && uploadFailures.isEmpty()) || m_runs.closed())
                return;
            for (const QString& failure : std::as_const(failures))
                appendLogLine(u"Download Failed "_s + failure);
            for (const QString& failure : std::as_const(uploadFailures))
                appendLogLine(u"Upload Failed "_s + failure);
            Services::dialogs().failureBox((failures + uploadFailures).join(u'\n'));
        });
        const qint32 rows = item.getTotalProjectDownloadRows();
        if (rows > kPerFileSaveRows && inApi) {
            const qint32 loopRows = item.getTotalProjectDownloadRows();
            for (qint32 i = 0; i < loopRows; ++i) {
                const auto next = qScopeGuard([] { EventYield::yieldNow(); });
                const QString key = item.getProjectDownloadKeyforIndex(i);
                if (key.isEmpty() || key == u".")
                    continue;
                const std::shared_ptr<ProjectDownload> download = item.Download(key);
                if (!download)
                    continue;
                VaultStorageAPI storage;
                storage.setStop(m_transfers);
                if (!download->SHA1().isEmpty() && storage.FileExists(download->SHA1()))
                    continue;
                const std::optional<FolderItem> file = download->DownloadFile(true, m_transfers);
                if (!file)
                    failures.append(download->lastFailure());
                if (file && file->Exists()) {
                    download->LoadChecksums(*file);
                    if (ui->CBUploadToVSS->isChecked() && !storage.Version().isEmpty()) {
                        storage.UploadSegmented(*file);
                        if (!storage.uploadFailure().isEmpty())
                            uploadFailures.append(storage.uploadFailure());
                    }
                    if (ui->CBZRPAPIUpdate->isChecked() && !item.SaveToAPI() && item.getStatusCode() == 401) {
                        status = u"Authentication Error "_s;
                        logLine();
                        return;
                    }
                }
                if (ui->CBDeleteWhenDone->isChecked() && file)
                    FileUtilities::DeleteFolderOrFile(*file);
            }
            item.DownloadProjectFiles();
            failures += item.downloadFailures();
            uploadFailures += item.uploadFailures();
        } else if (rows > 0) {
            item.DownloadProjectFiles();
            failures += item.downloadFailures();
            uploadFailures += item.uploadFailures();
        }
    }

    const bool update = inApi && ui->CBZRPAPIUpdate->isChecked();
    if (update || (!inApi && ui->CBZRPAPIAdd->isChecked())) {
        if (item.SaveToAPI()) {
            status = update ? u"Updating "_s : u"Adding "_s;
            if (!item.saveNotice().isEmpty())
                appendLogLine(u"Saved Without Id "_s + item.VaultCategory() + u':' + number(item.VaultId()) + u' ' +
                              item.ProjectName() + u": "_s + item.saveNotice());
        } else if (item.getStatusCode() == 401) {
            status = u"Authentication Error "_s;
        } else if (!m_runs.closed()) {
            // Any other refusal is told with its reason, as a failed file is.
            const QString failure = item.VaultCategory() + u':' + number(item.VaultId()) + u' ' +
                                    item.ProjectName() + u": "_s + item.saveFailure();
            appendLogLine(u"Save Failed "_s + failure);
            Services::dialogs().failureBox(u"The project was not saved to the public API: "_s + failure);
        }
    }
    if (!status.isEmpty())
        logLine();
}

} // namespace wg
