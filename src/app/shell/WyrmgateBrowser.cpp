// The game-browser half of the main window: the server, module and vault
// lists, the selected listing and its panel, the page change, Reload List,
// the start page's buttons and the developer test buttons.
#include "app/shell/Wyrmgate.h"

#include "archives/KEY.h"
#include "browser/CorvaneShell.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "formats/PKX.h"
#include "foundation_gui/ListBox.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/FolderItem.h"
#include "platform/Services.h"
#include "platform/gui/SystemBeep.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "tools/WindowWyrmgatePrefs.h"
#include "vault/ProjectItem.h"
#include "vault/VaultAPI.h"
#include "ui_Wyrmgate.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {

// The totals line when the listing request got no answer at all, so a user
// does not take an unreachable server for an empty list.
const QString kMasterServerUnreachable = QStringLiteral("Could not reach the master server");

// The unreached listing told as every failure is: which server and why, each once.
QString masterServerUnreachable(const CorvaneShell& shell)
{
    QString reason = shell.lastUnansweredReason();
    if (reason.isEmpty())
        reason = shell.lastFailure();
    return kMasterServerUnreachable + u' ' + CorvaneShell::serviceBase() + u": "_s +
           (reason.isEmpty() ? u"nothing was received"_s : reason);
}

Wyrmgate::ProjectHandOff& projectHandOff()
{
    static Wyrmgate::ProjectHandOff handOff;
    return handOff;
}

std::optional<bool>& developmentBuildOverride()
{
    static std::optional<bool> value;
    return value;
}

// The number at the start of a text, as a 32-bit integer; 0 when none.
qint32 leadingInt(const QString& text)
{
    return static_cast<qint32>(CorvaneShellText::leadingNumber(text));
}

// The number at the start of a text, fraction kept ("7.5"); 0 when none.
double leadingDouble(const QString& text)
{
    static const QRegularExpression number(u"^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"_s);
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured().trimmed().toDouble() : 0.0;
}

int compareValues(double a, double b) { return a > b ? 1 : (a < b ? -1 : 0); }

// A module's name as the lists show it: "_" as blanks, no double quotes, trimmed.
QString shownModuleName(const QString& name)
{
    QString out = name;
    out.replace(u'_', u' ');
    out.remove(u'"');
    return out.trimmed();
}

// The sort value of a level cell: "Any" and "+" after every level, "+" last.
qint32 levelSortValue(const QString& cell)
{
    const QString t = cell.trimmed();
    if (t.compare(u"Any"_s, Qt::CaseInsensitive) == 0)
        return 61;
    if (t == u"+"_s)
        return 62;
    return leadingInt(t);
}

} // namespace

// ---- Hooks --------------------------------------------------------------------------------

void Wyrmgate::setProjectHandOff(ProjectHandOff handOff) { projectHandOff() = std::move(handOff); }

bool Wyrmgate::developmentBuild()
{
    if (developmentBuildOverride())
        return *developmentBuildOverride();
#ifdef WG_DEVELOPER_BUTTONS
    return true;
#else
    return false;
#endif
}

void Wyrmgate::setDevelopmentBuildForTesting(std::optional<bool> on) { developmentBuildOverride() = on; }

QString Wyrmgate::chosenGame() const
{
    return RadioAppName(0) && RadioAppName(0)->isChecked() ? u"NWN1"_s : u"NWN2"_s;
}

// ---- Selected listing and its panel --------------------------------------------------------

void Wyrmgate::UpdateShownGame()
{
    cascading(u"Wyrmgate.UpdateShownGame"_s, [&] {
        // Names and descriptions come from servers and the vault: never read as markup.
        for (QLabel* label : {ui->Label_SelectedModuleServer, ui->Label_SelectedMapName, ui->Label_SelectedAddress,
                              ui->Label_SelectedDescription})
            label->setTextFormat(Qt::PlainText);
        QWidget* panel = ui->Groupbox_SelectedModule_Rect;
        if (Selected_Address.isEmpty()) {
            Selected_GameType.clear();
            Selected_Address.clear();
            Selected_URL.clear();
            Selected_Description.clear();
            Selected_ServerName.clear();
            Selected_MapName.clear();
            panel->setVisible(false);
            Selected_Shown = false;
            ui->Bevel_StartSelectedGame->setVisible(false);
            ui->Bevel_StartDMSelectedGame->setVisible(false);
            ui->Button_SelectedEdit->setEnabled(false);
            ui->Button_SelectedEdit->setVisible(false);
            panel->setEnabled(false);
            ui->Button_SelectedShowWebsite->setEnabled(false);
            ui->Bevel_StartSelectedGame->setEnabled(false);
            return;
        }
        if (Selected_GameType.compare(chosenGame(), Qt::CaseInsensitive) != 0) {
            panel->setVisible(false);
            Selected_Shown = false;
            panel->setEnabled(false);
            ui->Button_SelectedShowWebsite->setEnabled(false);
            ui->Bevel_StartSelectedGame->setVisible(false);
            return;
        }
        if (!Selected_ServerName.isEmpty()) {
            ui->Label_SelectedModuleServer->setText(u"Selected Server: "_s + Selected_ServerName);
            ui->Label_SelectedMapName->setText(Selected_MapName);
        } else {
            ui->Label_SelectedModuleServer->setText(u"Selected Module: "_s + Selected_MapName);
        }
        Selected_Shown = true;
        // The panel's controls are placed inside it; only its own box moves.
        QRect box = panel->geometry();
        if (Message_Shown) {
            box.setLeft(566);
            box.setWidth(333);
            ui->Label_SelectedDescription->setVisible(false);
        } else {
            box.setLeft(13);
            box.setWidth(872);
            ui->Label_SelectedDescription->setVisible(true);
        }
        panel->setGeometry(box);
        QString description = Selected_Description;
        description.replace(u"\r\n"_s, u" "_s);
        description.replace(u'\n', u' ');
        description.replace(u'\r', u' ');
        ui->Label_SelectedDescription->setText(description.trimmed().left(600));
        panel->setVisible(true);
        ui->Button_SelectedShowWebsite->setEnabled(!Selected_URL.isEmpty());
        QStringList fields = Selected_Address.split(u':');
        while (fields.size() < 4)
            fields.append(QString());
        ui->Bevel_StartSelectedGame->setVisible(true);
        ui->Bevel_StartDMSelectedGame->setVisible(true);
        const bool vaultEntry = fields.at(0).compare(u"SP"_s, Qt::CaseInsensitive) == 0;
        ui->Bevel_StartDMSelectedGame->setEnabled(!vaultEntry);
        ui->Bevel_StartSelectedGame->setEnabled(!vaultEntry);
        ui->Button_SelectedEdit->setEnabled(vaultEntry);
        ui->Button_SelectedEdit->setVisible(vaultEntry);
        ui->Label_SelectedAddress->setText(fields.at(2) + u':' + fields.at(3));
        ui->Label_SelectedAddress->setVisible(true);
        panel->setEnabled(true);
    });
}

bool Wyrmgate::arrowKey(ListBox* list, const QString& key, void (Wyrmgate::*select)(int))
{
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code != 30 && code != 31)
        return false;
    const int count = list->ListCount();
    if (count == 0) {
        SystemBeep::beep();
        return false;
    }
    const int current = list->ListIndex();
    const int last = count - 1;
    int next = 0;
    if (code == 30) {
        if (current > 0) {
            next = current - 1;
        } else {
            next = 0;
            SystemBeep::beep();
        }
    } else {
        if (current < last) {
            next = current + 1;
        } else {
            next = last;
            SystemBeep::beep();
        }
    }
    (this->*select)(next);
    return false;
}

// ---- Server list -----------------------------------------------------------------------

void Wyrmgate::DisplayPWList()
{
    bool relist = false;
    cascading(u"Wyrmgate.DisplayPWList"_s, [&] {
        UpdateShownGame();
        ShowMessageBox();
        const QString game = chosenGame();
        if (game == u"NWN1"_s ? bMP_NWN1_ListLoaded : bMP_NWN2_ListLoaded)
            return;
        // The request waits in an event loop that keeps the window answering;
        // a second load meanwhile would fill the same list twice.
        if (m_listLoading)
            return;
        const QScopedValueRollback loading(m_listLoading, true);
        bMP_NWN1_ListLoaded = false;
        bMP_NWN2_ListLoaded = false;
        ShowMessageBox(u"Loading MP List"_s, true);
        const TransferStop token = m_transfers.current();

        ListBox* list = ui->ListboxMPList;
        list->DeleteAllRows();
        list->setColumnCount(9);
        list->setColumnWidths(u"0,*,170,0,0,53,0,85,0,0"_s);
        const QStringList headings = {u"Row"_s,     u"Host Name"_s, u"Map Name"_s,   u"IP"_s,       u"Port"_s,
                                      u"Players"_s, u"Language"_s,  u"Expansions"_s, u"Response"_s, u"GameType"_s};
        for (int column = 0; column < 9; ++column)
            list->setHeading(column, headings.at(column));
        list->setHasHeading(true);
        list->setColumnsResizable(false);

        const auto shell = std::make_shared<CorvaneShell>();
        shell->setStop(m_transfers);
        oGameSpyShell = shell;
        KestinPreferences& prefs = App::kestinPreferences();
        // What the list is asked for: the game, and the filter with its category.
        const auto choice = [&] {
            const QString version = NeverwinterFunctions::GetSelectedNWNGameVersion();
            const QString filter = prefs.GameMPFilterSelect(version);
            const bool byCategory = filter.compare(u"Category"_s, Qt::CaseInsensitive) == 0;
            return QStringList{chosenGame(), byCategory ? prefs.GameMPFilterCategory(version) : QString(),
                               byCategory ? u"Category"_s : QString()};
        };
        const QStringList asked = choice();
        if (!asked.at(2).isEmpty())
            (void)shell->LookupServerByGameType(game, asked.at(1));
        else
            (void)shell->GetGameList(game, QString());
        // A game, filter or category chosen while the list loaded (the load
        // under way took the call) is the later choice: this answer is
        // dropped and the list is asked for what is chosen now.
        if (!token.stopped() && choice() != asked) {
            relist = ui->TabPanelGameBrowser->currentIndex() == 2;
            if (oGameSpyShell == shell)
                oGameSpyShell.reset();
            ui->LabelTotalPlayers->setText(u"No Servers Listed"_s);
            ShowMessageBox(QString(), false);
            return;
        }

        const qint32 total = shell->totalRows();
        // A list refused or cut by a bound says why rather than pass for an empty or a whole one.
        const QString failure = shell->lastFailure().isEmpty() ? QString()
                                : u"Could not load the server list from "_s + CorvaneShell::serviceBase() + u": "_s +
                                      shell->lastFailure();
        const QString incomplete = shell->lastFailure().isEmpty() ? QString()
                                   : u"The server list from "_s + CorvaneShell::serviceBase() + u" is incomplete: "_s +
                                         shell->lastFailure();
        if (total < 1) {
            if (reloadIfShownAgain(token))
                return;
            // A stop is the window's close, not a server out of reach.
            const QString told = token.stopped() ? u"The request to the master server "_s +
                                                       CorvaneShell::serviceBase() + u" was stopped"_s
                                 : !shell->lastRequestReachedServer() ? masterServerUnreachable(*shell)
                                                                      : failure;
            ui->LabelTotalPlayers->setText(told.isEmpty() ? u"No Servers Listed"_s : told);
            // The totals line holds one short line: the message panel shows a
            // failure whole, address and reason, as the Download tab does.
            ShowMessageBox(told, !told.isEmpty());
            return;
        }
        QProgressBar* bar = ui->ProgressWorking;
        bar->setVisible(true);
        ShowMessageBox(QString(), true);
        bar->setMaximum(total - 1);

        qint64 players = 0;
        int rows = 0;
        for (qint32 i = 0; i <= total; ++i) {
            bar->setValue(qMin(i, bar->maximum()));
            const std::optional<ServerRecord> record = shell->GetServerInfo(i);
            if (!record)
                continue;
            const QString hostname = record->value(u"hostname"_s);
            const QString mapname = record->value(u"mapname"_s);
            if (hostname.isEmpty() || mapname.isEmpty())
                continue;
            const QString numplayers = record->value(u"numplayers"_s);
            players += CorvaneShellText::leadingNumber(numplayers);
            list->AddRow(QStringList{
                QString::number(i), hostname, mapname, record->value(u"IP"_s), record->value(u"Port"_s), numplayers,
                NeverwinterFunctions::GetNWN2LanguageString(record->value(u"language"_s)),
                NeverwinterFunctions::GetNWNExpansionDescription(game, leadingInt(record->value(u"expansions"_s))),
                record->value(u"Ticks"_s), game});
            ++rows;
        }
        if (rows == 0)
            ui->LabelTotalPlayers->setText(failure.isEmpty() ? u"No Servers Listed"_s : failure);
        else if (players < 1)
            ui->LabelTotalPlayers->setText(u"No Players Found on %1 listed servers"_s.arg(rows));
        else
            ui->LabelTotalPlayers->setText(u"Total Players:%1 on %2 listed servers"_s.arg(players).arg(rows));
        list->Sort();
        bar->setVisible(false);
        ShowMessageBox(QString(), false);
        bMP_NWN1_ListLoaded = game == u"NWN1"_s;
        bMP_NWN2_ListLoaded = game == u"NWN2"_s;
        // The prompt is hidden again at once (see the closing step below),
        // so it only flickers; kept so a slow redraw still shows it.
        if (!Selected_Shown)
            ShowMessageBox(u"Click to Select A Server"_s, true);
        // A list that came cut short stays listed, and says so.
        ShowMessageBox(rows == 0 ? QString() : incomplete, rows != 0 && !incomplete.isEmpty());
    });
    if (relist)
        DisplayPWList();
}

QString Wyrmgate::webAddressInDescription(const QString& description)
{
    static const QRegularExpression secure(
        u"http[s]?://(?:[a-zA-Z]|[0-9]|[$-_@.&+]|[!*\\(\\),]|(?:%[0-9a-fA-F][0-9a-fA-F]))+"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(u"www.(?:[a-zA-Z]|[0-9]|[$-_@.&+]|[!*\\(\\),]|(?:%[0-9a-fA-F][0-9a-fA-F]))+"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch first = secure.match(description);
    if (first.hasMatch() && !first.captured().isEmpty())
        return first.captured();
    const QRegularExpressionMatch second = bare.match(description);
    const QString url = second.hasMatch() ? u"http://"_s + second.captured() : QString();
    return KestinUtilities::GetBefore(url, u")"_s);
}

void Wyrmgate::SelectMPRow(int row)
{
    cascading(u"Wyrmgate.SelectMPRow"_s, [&] {
        ListBox* list = ui->ListboxMPList;
        Selected_ServerName = list->Cell(row, 1);
        Selected_MapName = list->Cell(row, 2);
        Selected_GameType = list->Cell(row, 9);
        const QString address = list->Cell(row, 3);
        const QString port = list->Cell(row, 4);
        Selected_Address = u"PW:"_s + Selected_GameType + u':' + address + u':' + port;
        Selected_URL.clear();
        Selected_Description.clear();
        const std::optional<ServerRecord> record =
            oGameSpyShell ? oGameSpyShell->GetServerInfo(address + u':' + port) : std::nullopt;
        if (record) {
            // The cells catch up with a status query that answered since the load.
            if (record->contains(u"hostname"_s))
                list->setCell(row, 1, record->value(u"hostname"_s));
            if (record->contains(u"mapname"_s))
                list->setCell(row, 2, record->value(u"mapname"_s));
            if (record->contains(u"numplayers"_s))
                list->setCell(row, 5, record->value(u"numplayers"_s));
            if (record->contains(u"language"_s))
                list->setCell(row, 6, NeverwinterFunctions::GetNWN2LanguageString(record->value(u"language"_s)));
            if (record->contains(u"ServerDescription"_s))
                Selected_Description = record->value(u"ServerDescription"_s);
            if (Selected_Description.isEmpty() && record->contains(u"ModuleDescription"_s))
                Selected_Description = record->value(u"ModuleDescription"_s);
            const QString moduleUrl = record->value(u"ModuleUrl"_s);
            const QString pwcUrl = record->value(u"PWCUrl"_s);
            if (!moduleUrl.isEmpty())
                Selected_URL = moduleUrl;
            else if (!pwcUrl.isEmpty())
                Selected_URL = pwcUrl;
            else if (!Selected_Description.isEmpty())
                Selected_URL = webAddressInDescription(Selected_Description);
            if (!Selected_URL.isEmpty() && !Selected_URL.startsWith(u"http://"_s, Qt::CaseInsensitive) &&
                !Selected_URL.startsWith(u"https://"_s, Qt::CaseInsensitive))
                Selected_URL.prepend(u"http://"_s);
        }
        ShowMessageBox(QString(), false);
        UpdateShownGame();
        ShowMessageBox();
    });
}

QString Wyrmgate::GetTarqIPAddress()
{
    return cascading(u"Wyrmgate.GetTarqIPAddress"_s, [&]() -> QString {
        if (!TarqIPAddress.isEmpty())
            return TarqIPAddress;
        CorvaneShell shell;
        shell.setStop(m_transfers);
        // The service does not apply the filter: the whole listing comes back.
        (void)shell.GetGameList(u"NWN2"_s, u"mapname = 'Tarq' AND hostname LIKE 'Tarq%'"_s);
        for (qint32 i = 0; i <= shell.totalRows(); ++i) {
            const std::optional<ServerRecord> record = shell.GetServerInfo(i);
            if (record && !record->value(u"hostname"_s).isEmpty() && !record->value(u"mapname"_s).isEmpty() &&
                record->contains(u"IP"_s))
                return record->value(u"IP"_s);
        }
        return QString();
    });
}

void Wyrmgate::GamespyQueryNextServer()
{
    // The copy keeps the client alive through its status query, even when a
    // Reload List that runs meanwhile drops the window's own reference; a
    // tick that comes while the query waits starts no second one.
    if (m_requeryRunning)
        return;
    const std::shared_ptr<CorvaneShell> shell = oGameSpyShell;
    if (!shell)
        return;
    const QScopedValueRollback running(m_requeryRunning, true);
    shell->GamespyQueryNextServer();
}

bool Wyrmgate::ListboxMPList_CellClick(int row, int, int, int)
{
    SelectMPRow(row);
    return false;
}

bool Wyrmgate::ListboxMPList_CompareRows(int row1, int row2, int column, int& result)
{
    ListBox* list = ui->ListboxMPList;
    if (column == 5) {
        result = compareValues(leadingDouble(list->Cell(row1, 5)), leadingDouble(list->Cell(row2, 5)));
        return true;
    }
    if (column == 7) {
        result = compareValues(NeverwinterFunctions::GetNWNExpansionSortInteger(list->Cell(row1, 7)),
                               NeverwinterFunctions::GetNWNExpansionSortInteger(list->Cell(row2, 7)));
        return true;
    }
    return false;
}

void Wyrmgate::ListboxMPList_MouseEnter() {}
void Wyrmgate::ListboxMPList_Change() {}

bool Wyrmgate::ListboxMPList_KeyDown(const QString& key)
{
    return arrowKey(ui->ListboxMPList, key, &Wyrmgate::SelectMPRow);
}

void Wyrmgate::Popup_filterselect_Open()
{
    ui->Popup_filtercategory->setVisible(ui->Popup_filterselect->currentIndex() == 1);
}

void Wyrmgate::Popup_filterselect_Change()
{
    Popup_filterselect_Open();
    if (bLoading)
        return;
    App::kestinPreferences().GameMPFilterSelect(NeverwinterFunctions::GetSelectedNWNGameVersion(),
                                                ui->Popup_filterselect->currentText());
    bMP_NWN1_ListLoaded = false;
    bMP_NWN2_ListLoaded = false;
    DisplayPWList();
}

void Wyrmgate::Popup_filtercategory_Change()
{
    if (bLoading)
        return;
    App::kestinPreferences().GameMPFilterCategory(NeverwinterFunctions::GetSelectedNWNGameVersion(),
                                                  ui->Popup_filtercategory->currentText());
    bMP_NWN1_ListLoaded = false;
    bMP_NWN2_ListLoaded = false;
    DisplayPWList();
}

// ---- Local module list -------------------------------------------------------------------

void Wyrmgate::DisplayModList()
{
    cascading(u"Wyrmgate.DisplayModList"_s, [&] {
        const QString game = chosenGame();
        if (game == u"NWN1"_s ? bMod_NWN1_ListLoaded : bMod_NWN2_ListLoaded)
            return;
        UpdateShownGame();
        ShowMessageBox(u"Loading Module List"_s, true);
        bMod_NWN1_ListLoaded = false;
        bMod_NWN2_ListLoaded = false;
        ListBox* list = ui->ListboxModList;
        list->DeleteAllRows();
        list->setColumnCount(3);
        list->setColumnWidths(u"0,*,0"_s);
        list->setHeading(0, u"Row"_s);
        list->setHeading(1, u"Name"_s);
        list->setHeading(2, u"GameType"_s);
        list->setHasHeading(true);

        const FolderItem folder = game == u"NWN1"_s ? NeverwinterFunctions::GetNWN1ModuleFolder()
                                                    : NeverwinterFunctions::GetNWN2ModuleFolder();
        if (!folder.isNull() && folder.Exists()) {
            const QList<FolderItem> entries = folder.Items();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                const FolderItem& entry = entries.at(i);
                const QString name = entry.Name();
                if (name.startsWith(u'.'))
                    continue;
                QString moduleName;
                if (name.toLower().endsWith(u".mod"_s))
                    moduleName = name.left(name.size() - 4);
                else if (!name.startsWith(u"temp"_s, Qt::CaseInsensitive) && entry.Directory() &&
                         entry.Child(u"module.ifo"_s).Exists())
                    moduleName = name;
                else
                    continue;
                list->AddRow(QStringList{QString::number(i + 1), shownModuleName(moduleName), game});
            }
            bMod_NWN1_ListLoaded = chosenGame() == u"NWN1"_s;
            bMod_NWN2_ListLoaded = chosenGame() == u"NWN2"_s;
        }
        ShowMessageBox(false);
    });
}

void Wyrmgate::SelectModRow(int row)
{
    cascading(u"Wyrmgate.SelectModRow"_s, [&] {
        ListBox* list = ui->ListboxModList;
        Selected_MapName = list->Cell(row, 1);
        Selected_GameType = list->Cell(row, 2);
        Selected_Address = u"MOD:"_s + Selected_GameType + u':' + Selected_MapName;
        Selected_URL.clear();
        Selected_Description.clear();
        Selected_ServerName.clear();
        ShowMessageBox(QString(), false);
        UpdateShownGame();
        ShowMessageBox();
    });
}

bool Wyrmgate::ListboxModList_CellClick(int row, int, int, int)
{
    SelectModRow(row);
    return false;
}

bool Wyrmgate::ListboxModList_CompareRows(int, int, int, int&) { return false; }
void Wyrmgate::ListboxModList_MouseEnter() {}
void Wyrmgate::ListboxModList_Change() {}

bool Wyrmgate::ListboxModList_KeyDown(const QString& key)
{
    return arrowKey(ui->ListboxModList, key, &Wyrmgate::SelectModRow);
}

// ---- Vault list ----------------------------------------------------------------------------

void Wyrmgate::DisplaySPList()
{
    cascading(u"Wyrmgate.DisplaySPList"_s, [&] {
        if (bLoadingSPList)
            return;
        const QString game = chosenGame();
        if (game == u"NWN1"_s ? bSP_NWN1_ListLoaded : bSP_NWN2_ListLoaded)
            return;
        const auto chosenCategory = [](const QString& forGame) {
            const QString chosen = App::kestinPreferences().GameDownloadSelect(forGame);
            return chosen.isEmpty() ? u"Module"_s : chosen;
        };
        const QString category = chosenCategory(game);
        bLoadingSPList = true;
        const auto lowered = qScopeGuard([this] { bLoadingSPList = false; });
        // A new listing is a later choice than any entry still loading: its
        // answer is dropped, and its record never joins this list.
        ++m_spSelection;
        UpdateShownGame();
        ShowMessageBox(u"Loading "_s + category + u" List"_s, true);
        bSP_NWN1_ListLoaded = false;
        bSP_NWN2_ListLoaded = false;

        ListBox* list = ui->ListboxSPList;
        list->DeleteAllRows();
        list->setColumnCount(11);
        if (category.compare(u"Module"_s, Qt::CaseInsensitive) == 0 ||
            category.compare(u"Modules"_s, Qt::CaseInsensitive) == 0)
            list->setColumnWidths(u"0,*,43,43,55,65,45,35,35,0,0"_s);
        else if (category.compare(u"Gameworld"_s, Qt::CaseInsensitive) == 0)
            list->setColumnWidths(u"0,*,0,0,55,65,45,0,0,0,0"_s);
        else
            list->setColumnWidths(u"0,*,0,0,0,0,65,0,0,0,0"_s);
        const QStringList headings = {u"Row"_s,      u"Name"_s,   u"Min"_s, u"Max"_s, u"Players"_s, u"Language"_s,
                                      u"Rating"_s, u"SP"_s,     u"MP"_s,  u"URL"_s, u"GameType"_s};
        for (int column = 0; column < 11; ++column)
            list->setHeading(column, headings.at(column));
        list->setHasHeading(true);
        list->setColumnType(7, ListBox::ColumnType::CheckBox);
        list->setColumnType(8, ListBox::ColumnType::CheckBox);

        // The client is kept across the window's openings: it asks the
        // window's wait for its token at each request, so closing ends a
        // listing that trickles in, and an entry selected after the window
        // is shown again loads.
        if (!oVaultApi) {
            oVaultApi = std::make_unique<VaultAPI>();
            oVaultApi->setStop(m_transfers);
        }
        // An empty list alone would pass for a vault with nothing in it: a
        // listing that failed (unreached, stopped, refused, or an answer that
        // is not a listing) is told, and the list stays unloaded, so coming
        // back to the page asks again.
        const TransferStop token = m_transfers.current();
        const bool listed = oVaultApi->GetProjectList(game.toLower(), category, QString());
        // A game or category chosen while the listing loaded (the load under
        // way took the call) is the later choice: this answer is dropped and
        // the list is asked for what is chosen now.
        const bool superseded = !token.stopped() && (chosenGame() != game ||
                                                     chosenCategory(game).compare(category, Qt::CaseInsensitive) != 0);
        if (superseded) {
            bLoadingSPList = false;
            // Left unloaded when its page is no longer in front: a visit lists it.
            if (ui->TabPanelGameBrowser->currentIndex() == 3)
                DisplaySPList();
            return;
        }
        if (!listed) {
            bLoadingSPList = false;
            if (reloadIfShownAgain(token))
                return;
            const QString failure = oVaultApi->lastFailure();
            ShowMessageBox(failure, !failure.isEmpty());
            return;
        }
        const qint32 count = oVaultApi->getProjectItemCount();
        for (qint32 i = 0; i < count; ++i) {
            const std::shared_ptr<ProjectItem> project = oVaultApi->getProjectItem(i, false);
            if (!project)
                continue;
            list->AddRow(QStringList{QString::number(project->Id()), project->ProjectName(), project->LevelMin(),
                                     project->LevelMax(), project->NumberPlayers(), project->LanguageString(),
                                     project->VaultRating(), QString(), QString(), project->GetURL(), game});
            const int row = list->LastIndex();
            list->setCellCheck(row, 7, project->FlagValue(u"sp"_s));
            list->setCellCheck(row, 8, project->FlagValue(u"mp"_s));
        }
        bSP_NWN1_ListLoaded = chosenGame() == u"NWN1"_s;
        bSP_NWN2_ListLoaded = chosenGame() == u"NWN2"_s;
        bLoadingSPList = false;
        // Rows that could not be read are told; the rest stays listed.
        const QString notice = oVaultApi->listingNotice();
        ShowMessageBox(notice, !notice.isEmpty());
    });
}

std::shared_ptr<ProjectItem> Wyrmgate::wholeVaultEntry(qint32 id, QString& failure)
{
    failure.clear();
    if (id <= 0 || !oVaultApi || !oVaultApi->getProjectItem(QString::number(id), false))
        return nullptr;
    // The row alone lacks the description and the files: Edit and the
    // project window's Save would go on without them.
    std::shared_ptr<ProjectItem> project = oVaultApi->getProjectItem(QString::number(id), true);
    if (!project)
        failure = oVaultApi->lastFailure();
    return project;
}

bool Wyrmgate::SelectSPRow(int row)
{
    return cascading(u"Wyrmgate.SelectSPRow"_s, [&] {
        // The entry's fetch waits in an event loop that keeps the window
        // answering: a row selected meanwhile is the user's latest choice,
        // and this one's answer, however late, must not take its place.
        const quint64 selection = ++m_spSelection;
        ListBox* list = ui->ListboxSPList;
        const QString name = list->Cell(row, 1);
        const QString gameType = list->Cell(row, 10);
        const qint32 id = leadingInt(list->Cell(row, 0));
        QString failure;
        const std::shared_ptr<ProjectItem> project = wholeVaultEntry(id, failure);
        if (selection != m_spSelection)
            return false;
        Selected_MapName = name;
        Selected_ServerName.clear();
        if (project) {
            Selected_GameType = gameType;
            Selected_Address = u"SP:"_s + Selected_GameType + u':' + QString::number(id);
            Selected_URL = project->GetURL();
            Selected_Description = project->Description();
        } else {
            // Nothing of an earlier selection may stay under this row's name,
            // or Play and Edit would act on that entry.
            Selected_GameType.clear();
            Selected_Address.clear();
            Selected_URL.clear();
            Selected_Description.clear();
        }
        ShowMessageBox(failure, !failure.isEmpty());
        UpdateShownGame();
        ShowMessageBox();
        return true;
    });
}

void Wyrmgate::EditSelectedListing()
{
    cascading(u"Wyrmgate.EditSelectedListing"_s, [&] {
        const QStringList fields = Selected_Address.split(u':');
        const bool vaultEntry = fields.size() >= 3 && fields.at(0).compare(u"SP"_s, Qt::CaseInsensitive) == 0;
        const qint32 id = vaultEntry ? leadingInt(fields.at(2)) : 0;
        QString failure;
        const quint64 selection = m_spSelection;
        const std::shared_ptr<ProjectItem> project = wholeVaultEntry(id, failure);
        // A row, category or game chosen while the entry loaded is the later choice.
        if (selection != m_spSelection)
            return;
        if (!project) {
            if (!failure.isEmpty())
                ShowMessageBox(failure, true);
            return;
        }
        DocumentController::NewDocument(u"document/prj"_s, QString(), project->ProjectName() + u".prj"_s);
        DocumentWindow* window = DocumentController::CurrentDocument();
        if (window && projectHandOff() && projectHandOff()(window, project)) {
            window->show();
            window->raise();
            window->activateWindow();
        }
    });
}

bool Wyrmgate::ListboxSPList_CompareRows(int row1, int row2, int column, int& result)
{
    ListBox* list = ui->ListboxSPList;
    switch (column) {
    case 2:
    case 3:
        result = compareValues(levelSortValue(list->Cell(row1, column)), levelSortValue(list->Cell(row2, column)));
        return true;
    case 4:
    case 6:
        result = compareValues(leadingDouble(list->Cell(row1, column)), leadingDouble(list->Cell(row2, column)));
        return true;
    case 7:
    case 8: {
        const bool a = list->CellCheck(row1, column);
        const bool b = list->CellCheck(row2, column);
        result = a == b ? 0 : (a ? 1 : -1);
        return true;
    }
    default: return false;
    }
}

void Wyrmgate::ListboxSPList_CellAction(int, int) {}

bool Wyrmgate::ListboxSPList_CellClick(int row, int, int, int)
{
    // A click taken over by a later one is handled here, so the list does
    // not move its current row back to it.
    return cascading(u"Wyrmgate.ListboxSPList.CellClick"_s, [&] { return !SelectSPRow(row); });
}

void Wyrmgate::ListboxSPList_MouseEnter() {}
void Wyrmgate::ListboxSPList_MouseExit() {}

bool Wyrmgate::ListboxSPList_KeyDown(const QString& key)
{
    m_spKeySuperseded = false;
    const bool handled = arrowKey(ui->ListboxSPList, key, &Wyrmgate::selectSPRowByKey);
    return handled || m_spKeySuperseded;
}

void Wyrmgate::selectSPRowByKey(int row) { m_spKeySuperseded = !SelectSPRow(row); }

void Wyrmgate::Popup_downloadselect_Change()
{
    if (bLoading)
        return;
    App::kestinPreferences().GameDownloadSelect(NeverwinterFunctions::GetSelectedNWNGameVersion(),
                                                ui->Popup_downloadselect->currentText());
    bSP_NWN1_ListLoaded = false;
    bSP_NWN2_ListLoaded = false;
    DisplaySPList();
}

// ---- Frame ----------------------------------------------------------------------------------

void Wyrmgate::TabPanelGameBrowser_Change()
{
    const int page = ui->TabPanelGameBrowser->currentIndex();
    if (page == 3)
        DisplaySPList();
    else if (page == 1)
        DisplayModList();
    else if (page == 2)
        DisplayPWList();
    const bool lists = page == 1 || page == 2;
    ui->Groupbox_PlayButtons_Rect->setVisible(lists);
    ui->Groupbox_PlayOptions_Rect->setVisible(lists);
}

void Wyrmgate::loadShownPage()
{
    if (!isVisible())
        return;
    const bool nwn1 = chosenGame() == u"NWN1"_s;
    const int page = ui->TabPanelGameBrowser->currentIndex();
    if (page == 3 && !(nwn1 ? bSP_NWN1_ListLoaded : bSP_NWN2_ListLoaded) && !bLoadingSPList)
        DisplaySPList();
    else if (page == 2 && !(nwn1 ? bMP_NWN1_ListLoaded : bMP_NWN2_ListLoaded) && !m_listLoading)
        DisplayPWList();
}

bool Wyrmgate::reloadIfShownAgain(const TransferStop& token)
{
    if (!token.stopped() || m_transfers.current().stopped())
        return false;
    // The closed wait's notice is not the new one's: the page loads afresh.
    QTimer::singleShot(0, this, &Wyrmgate::loadShownPage);
    return true;
}

void Wyrmgate::BevelButton_ReloadList_Action()
{
    if (m_listLoading)
        return;
    if (chosenGame() == u"NWN1"_s)
        bMP_NWN1_ListLoaded = false;
    else
        bMP_NWN2_ListLoaded = false;
    oGameSpyShell.reset();
    DisplayPWList();
}

void Wyrmgate::BevelButton16_Action() { ui->TabPanelGameBrowser->setCurrentIndex(1); }
void Wyrmgate::BevelButton17_Action() { ui->TabPanelGameBrowser->setCurrentIndex(2); }

void Wyrmgate::BevelButton18_Action()
{
    if (m_showWindow)
        m_showWindow(u"WindowNWNBuild"_s);
}

void Wyrmgate::BevelButton19_Action()
{
    if (m_showWindow)
        m_showWindow(u"WindowConfigureSystem"_s);
}

void Wyrmgate::BevelButton20_Action() { QApplication::quit(); }

// ---- Developer test buttons --------------------------------------------------------------

void Wyrmgate::BevelButton_TestNWN1Update_Open() { if (developmentBuild()) ui->BevelButton_TestNWN1Update->setVisible(true); }
void Wyrmgate::BevelButton_pingServer_Open() { if (developmentBuild()) ui->BevelButton_pingServer->setVisible(true); }
void Wyrmgate::BevelButton_UPNPTest_Open() { if (developmentBuild()) ui->BevelButton_UPNPTest->setVisible(true); }
void Wyrmgate::BevelButton_TestNWN1Update1_Open() { if (developmentBuild()) ui->BevelButton_TestNWN1Update1->setVisible(true); }
void Wyrmgate::BevelButton_TestNWN2CE_Open() { if (developmentBuild()) ui->BevelButton_TestNWN2CE->setVisible(true); }
void Wyrmgate::BevelButton_TestNWNCX_Open() { if (developmentBuild()) ui->BevelButton_TestNWNCX->setVisible(true); }
void Wyrmgate::BevelButton_TestNWN2CE1_Open() { if (developmentBuild()) ui->BevelButton_TestNWN2CE1->setVisible(true); }
void Wyrmgate::Bevel_testingpackageloading_Open() { if (developmentBuild()) ui->Bevel_testingpackageloading->setVisible(true); }
void Wyrmgate::BevelButton_TestNWNCX1_Open() { if (developmentBuild()) ui->BevelButton_TestNWNCX1->setVisible(true); }
void Wyrmgate::BevelButton_TestStorage_Open() { if (developmentBuild()) ui->BevelButton_TestStorage->setVisible(true); }
void Wyrmgate::BevelButton_gzip_Open() { if (developmentBuild()) ui->BevelButton_gzip->setVisible(true); }
void Wyrmgate::BevelButton_TestStorage2_Open() { if (developmentBuild()) ui->BevelButton_TestStorage2->setVisible(true); }

void Wyrmgate::BevelButton_TestStorage1_Open()
{
    if (developmentBuild()) {
        ui->BevelButton_TestStorage1->setVisible(true);
        return;
    }
    KestinPreferences& prefs = App::kestinPreferences();
    const QString login = prefs.AuthenticationFieldLoginVault();
    const QStringList names = prefs.GetStringValue(u"ContactScraperLogins"_s, QString()).split(u',');
    for (const QString& name : names) {
        if (!login.isEmpty() && login.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            ui->BevelButton_TestStorage1->setVisible(true);
            return;
        }
    }
}

// The installers and tool windows these buttons reach belong to other areas;
// until those are part of the program, the calls by name do nothing.
void Wyrmgate::BevelButton_TestNWN1Update_Action()
{
    if (m_runOperation)
        m_runOperation(u"MacInstallNWN1UpdateFiles"_s, m_transfers.current());
    HideOrShowNWN1Options();
}

void Wyrmgate::BevelButton_pingServer_Action()
{
    if (m_showWindow)
        m_showWindow(u"VaultScraper"_s);
}

void Wyrmgate::BevelButton_UPNPTest_Action()
{
    if (m_runOperation)
        m_runOperation(u"UPnPTest"_s, m_transfers.current());
}

void Wyrmgate::BevelButton_TestNWN1Update1_Action()
{
    ui->BevelButton_TestNWN1Update1->setEnabled(false);
    if (m_runOperation)
        m_runOperation(u"MacInstallCEP24UpdateFiles"_s, m_transfers.current());
    HideOrShowNWN1Options();
    ui->BevelButton_TestNWN1Update1->setEnabled(true);
}

void Wyrmgate::BevelButton_TestNWN2CE_Action()
{
    ui->BevelButton_TestNWN2CE->setEnabled(false);
    HideOrShowNWN1Options();
    ui->BevelButton_TestNWN2CE->setEnabled(true);
}

void Wyrmgate::BevelButton_TestNWNCX_Action()
{
    ui->BevelButton_TestNWNCX->setEnabled(false);
    if (m_runOperation)
        m_runOperation(u"MacInstallNWNCXUpdateFiles"_s, m_transfers.current());
    HideOrShowNWN1Options();
    ui->BevelButton_TestNWNCX->setEnabled(true);
}

void Wyrmgate::BevelButton_TestNWN2CE1_Action() { HideOrShowNWN1Options(); }

// Parses a chosen package manifest and drops the result: a parser smoke test.
void Wyrmgate::Bevel_testingpackageloading_Action()
{
    FileDialogRequest request;
    request.title = u"Package manifest"_s;
    request.filter = u"Package manifests (*.pkx)"_s;
    if (const std::optional<QString> path = Services::dialogs().chooseOpenFile(request)) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            file.close();
            PKX manifest;
            manifest.PKXScript(text);
        }
    }
    HideOrShowNWN1Options();
}

// Reads the first game's key file from a Windows volume mounted at the usual place; nothing when absent.
void Wyrmgate::BevelButton_TestNWNCX1_Action()
{
    const FolderItem file =
        KestinUtilities::StringToFolderItem(u"/mnt/windows/Program Files/Neverwinter Nights/chitin.key"_s, true);
    if (file.isNull())
        return;
    KEY key;
    (void)key.Read(file);
}

void Wyrmgate::BevelButton_TestStorage_Action() {}

void Wyrmgate::BevelButton_TestStorage1_Action()
{
    cascading(u"Wyrmgate.BevelButton.TestStorage1.Action"_s, [&] {
        if (m_showWindow)
            m_showWindow(u"ContactScraper"_s);
    });
}

void Wyrmgate::BevelButton_gzip_Action()
{
    ui->BevelButton_gzip->setEnabled(false);
    ui->BevelButton_gzip->setEnabled(true);
}

void Wyrmgate::BevelButton_TestStorage2_Action()
{
    if (m_runOperation)
        m_runOperation(u"TestNWNPing"_s, m_transfers.current());
}

} // namespace wg
