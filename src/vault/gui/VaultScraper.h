#pragma once

#include "platform/gui/WindowRuns.h"
#include "web/TransferStop.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QProgressBar;

namespace Ui {
class VaultScraper;
}

namespace wg {

// The vault scraper window: walks entries of the older vault site by category
// and id, reading each into a project entry (LoadVaultPackage) and, as its six
// boxes choose, caching pages, downloading and storing files and adding or
// updating the entry in the vault API. "Scrape" takes one id, "Scrape Range"
// the From..To range, "Process All Categories" a fixed list of categories; a
// run yields after each id, so "Stop" ends it between entries. Closing the
// window mid-run ends the run after the entry at work; the window is released
// then. At most one exists. Main thread only.
class VaultScraper : public QWidget {
    Q_OBJECT
public:
    static VaultScraper* showSingle();
    [[nodiscard]] static VaultScraper* instance();

    explicit VaultScraper(QWidget* parent = nullptr);
    ~VaultScraper() override;

    bool bKillProcessing = false;
    bool bHasFile = false;
    qint32 iModIndex = 0;
    QString sVaultCategory;
    QString sVaultDisplayedCategory;

    // ---- Handlers (connected in connectHandlers) ----------------------------
    void ButtonStartOne_Action();
    void ButtonStartRange_Action();
    void ButtonProcessAll_Action();
    void ButtonStop_Action();

    // One entry: read, optionally download and store its files, add or update it.
    virtual void LoadVaultPackage(const QString& category, qint32 id);
    // A run over first..last (last below 1: the category's newest id).
    void LoadVaultPackages(const QString& category, qint32 first, qint32 last, qint32 limit);

    // The popup's rows in order; "-" stands for a separator.
    [[nodiscard]] static QStringList categoryRows();
    // The categories "Process All Categories" runs, in order.
    [[nodiscard]] static QStringList processAllCategories();
    // Entries parsed since the program started; every log line shows it.
    [[nodiscard]] static qint32 entryCounter();

    [[nodiscard]] QProgressBar* progressWorking() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The newest entry id of a category (the older vault's latest additions).
    [[nodiscard]] virtual qint32 VaultLastEntry(const QString& category);

private:
    void connectHandlers();
    void setStartButtonsEnabled(bool enabled);
    void appendLogLine(const QString& line);
    void scrollLogToEnd();
    template <class F>
    void run(F&& work);

    std::unique_ptr<Ui::VaultScraper> ui;
    WindowRuns m_runs{*this};
    TransferStop m_transfers;  ///< stopped when the window closes during a run
    static QPointer<VaultScraper> s_instance;
};

} // namespace wg
