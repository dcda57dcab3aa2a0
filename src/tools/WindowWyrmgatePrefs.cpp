#include "tools/WindowWyrmgatePrefs.h"

#include "ui_WindowWyrmgatePrefs.h"

#include "foundation/CryptoTesting.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinFileAccessors.h"
#include "foundation/KestinUtilities.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/UrlOpener.h"
#include "platform/gui/EscapeCloses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "foundation/LeadingNumber.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace wg {

QPointer<WindowWyrmgatePrefs> WindowWyrmgatePrefs::s_instance;

namespace {

KestinPreferences& prefs()
{
    return App::kestinPreferences();
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The number at the start of the text, as the platform's text-to-number
// conversion reads it: no leading number reads as 0.
qint32 leadingNumber(const QString& text) { return LeadingNumber::whole32(text); }

// Sets a label's text colour (problem texts in cyan, figures in black).
void setTextColour(QWidget* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Clears bLoading however the load ends, so a failed load does not leave
// every handler silent.
class LoadingGuard {
public:
    explicit LoadingGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~LoadingGuard() { m_flag = false; }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    bool& m_flag;
};

void openIfFolder(const FolderItem& folder)
{
    if (folder.isNull() || !folder.Exists() || !folder.Directory())
        return;
    Services::urlOpener().openFolder(FileUtilities::PosixPath(folder));
}

} // namespace

WindowWyrmgatePrefs* WindowWyrmgatePrefs::instance()
{
    return s_instance.data();
}

WindowWyrmgatePrefs* WindowWyrmgatePrefs::showSingle()
{
    if (s_instance.isNull())
        s_instance = new WindowWyrmgatePrefs();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

WindowWyrmgatePrefs::WindowWyrmgatePrefs(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::WindowWyrmgatePrefs>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The masks "999" and "999999": at most that many digits, nothing else.
    ui->FieldNetworkGlobalTimeout->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,3}"_s), ui->FieldNetworkGlobalTimeout));
    ui->fieldPackageContentLimit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,6}"_s), ui->fieldPackageContentLimit));
    ui->fieldGameApplicationPath->installEventFilter(this);
    ui->fieldNWNxPath->installEventFilter(this);
    connectHandlers();
    AddMenuHandlers();
}

WindowWyrmgatePrefs::~WindowWyrmgatePrefs() = default;

void WindowWyrmgatePrefs::connectHandlers()
{
    using W = WindowWyrmgatePrefs;
    connectHandler(ui->AppNamePopupMenu, &QComboBox::currentIndexChanged, this, &W::AppNamePopupMenu_Change);
    connectHandler(ui->ButtonClose, &QPushButton::clicked, this, &W::ButtonClose_Action);

    connectHandler(ui->fieldGameApplicationPath, &QLineEdit::textChanged, this, &W::fieldGameApplicationPath_TextChange);
    connectHandler(ui->fieldNWNxPath, &QLineEdit::textChanged, this, &W::fieldNWNxPath_TextChange);
    connectHandler(ui->fieldToolsPath, &QLineEdit::textChanged, this, &W::fieldToolsPath_TextChange);
    connectHandler(ui->fieldPackageFolder, &QLineEdit::textChanged, this, &W::fieldPackageFolder_TextChange);
    connectHandler(ui->fieldPackageContentLimit, &QLineEdit::textChanged, this, &W::fieldPackageContentLimit_TextChange);
    connectHandler(ui->fieldPreferredMirror, &QLineEdit::textChanged, this, &W::fieldPreferredMirror_TextChange);
    connectHandler(ui->FieldNetworkGlobalTimeout, &QLineEdit::textChanged, this, &W::FieldNetworkGlobalTimeout_TextChange);
    connectHandler(ui->FieldLoginAPI, &QLineEdit::textChanged, this, &W::FieldLoginAPI_TextChange);
    connectHandler(ui->FieldPasswordAPI, &QLineEdit::textChanged, this, &W::FieldPasswordAPI_TextChange);
    connectHandler(ui->FieldLoginNexus, &QLineEdit::textChanged, this, &W::FieldLoginNexus_TextChange);
    connectHandler(ui->FieldPasswordNexus, &QLineEdit::textChanged, this, &W::FieldPasswordNexus_TextChange);
    connectHandler(ui->FieldLoginVault, &QLineEdit::textChanged, this, &W::FieldLoginVault_TextChange);
    connectHandler(ui->FieldPasswordVault, &QLineEdit::textChanged, this, &W::FieldPasswordVault_TextChange);

    connectHandler(ui->Checkbox_UseAltGameFolder, &QCheckBox::toggled, this, &W::Checkbox_UseAltGameFolder_Action);
    connectHandler(ui->Checkbox_UseWine, &QCheckBox::toggled, this, &W::Checkbox_UseWine_Action);
    connectHandler(ui->Checkbox_GameAutoLoadResources, &QCheckBox::toggled, this, &W::Checkbox_GameAutoLoadResources_Action);
    connectHandler(ui->Checkbox_AlwaysCalcHashes, &QCheckBox::toggled, this, &W::Checkbox_AlwaysCalcHashes_Action);
    connectHandler(ui->Checkbox_AllowTouchingApplicationFolder, &QCheckBox::toggled, this,
                   &W::Checkbox_AllowTouchingApplicationFolder_Action);
    connectHandler(ui->Checkbox_AllowConfigModification, &QCheckBox::toggled, this, &W::Checkbox_AllowConfigModification_Action);
    connectHandler(ui->Checkbox_Debugging, &QCheckBox::toggled, this, &W::Checkbox_Debugging_Action);
    connectHandler(ui->Checkbox_EmailBugs, &QCheckBox::toggled, this, &W::Checkbox_EmailBugs_Action);
    connectHandler(ui->Checkbox_AllowVersionCheck, &QCheckBox::toggled, this, &W::Checkbox_AllowVersionCheck_Action);

    connectHandler(ui->ButtonBrowseApplication, &QPushButton::clicked, this, &W::ButtonBrowseApplication_Action);
    connectHandler(ui->ButtonBrowseNWNx, &QPushButton::clicked, this, &W::ButtonBrowseNWNx_Action);
    connectHandler(ui->ButtonBrowseTools, &QPushButton::clicked, this, &W::ButtonBrowseTools_Action);
    connectHandler(ui->ButtonBrowsePackageFolder, &QPushButton::clicked, this, &W::ButtonBrowsePackageFolder_Action);
    connectHandler(ui->ButttonOpenApplication, &QPushButton::clicked, this, &W::ButttonOpenApplication_Action);
    connectHandler(ui->ButttonOpenNWNx, &QPushButton::clicked, this, &W::ButttonOpenNWNx_Action);
    connectHandler(ui->ButttonOpenTools, &QPushButton::clicked, this, &W::ButttonOpenTools_Action);
    connectHandler(ui->ButtonOpenPackageFolder, &QPushButton::clicked, this, &W::ButtonOpenPackageFolder_Action);
    connectHandler(ui->BevelButton2, &QPushButton::clicked, this, &W::BevelButton2_Action);
    // The user's choice only: the open event sets the row without storing it.
    connectHandler(ui->popup_2daSeparator, &QComboBox::activated, this, &W::popup_2daSeparator_Change);
    // ButtonIniBackup, ButtonIniRestore, ButtonIniReveal and BevelButton1 have none either.
}

void WindowWyrmgatePrefs::AddMenuHandlers()
{
    // The File menu's Close while this window is in front.
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence::Close);
    close->setShortcutContext(Qt::WindowShortcut);
    addAction(close);
    connectHandler(close, &QAction::triggered, this, [](WindowWyrmgatePrefs* w) { (void)w->_FileClose_Action(); });
}

// ---- Window events -----------------------------------------------------------

bool WindowWyrmgatePrefs::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_opened)
        runGuarded([this] { Event_Activate(); });
    return QWidget::event(event);
}

bool WindowWyrmgatePrefs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->fieldGameApplicationPath)
            runGuarded([this] { fieldGameApplicationPath_LostFocus(); });
        else if (watched == ui->fieldNWNxPath)
            runGuarded([this] { fieldNWNxPath_LostFocus(); });
    }
    return QWidget::eventFilter(watched, event);
}

void WindowWyrmgatePrefs::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        runGuarded([this] { Event_Open(); });
    }
}

void WindowWyrmgatePrefs::closeEvent(QCloseEvent* event)
{
    Event_Close();
    QWidget::closeEvent(event);
}

void WindowWyrmgatePrefs::Event_Open()
{
    UpdateWindowBasedOnGameVersion();
}

void WindowWyrmgatePrefs::Event_Activate()
{
    UpdateWindowBasedOnGameVersion();
}

void WindowWyrmgatePrefs::Event_Close()
{
    // Every edit was stored when it was made; closing stores nothing.
}

bool WindowWyrmgatePrefs::_FileClose_Action()
{
    close();
    return false;
}

void WindowWyrmgatePrefs::ButtonClose_Action()
{
    close();
}

void WindowWyrmgatePrefs::AppNamePopupMenu_Change()
{
    const int row = ui->AppNamePopupMenu->currentIndex();
    if (!bLoading && (row == 0 || row == 1)) {
        const QString game = row == 0 ? u"NWN1"_s : u"NWN2"_s;
        prefs().KestinSetNWNLaunchAppName(game);
        NeverwinterFunctions::SetSelectedNWNGameVersion(game);
    }
    UpdateWindowBasedOnGameVersion();
}

// ---- The per-game view ---------------------------------------------------------

QString WindowWyrmgatePrefs::versionLine(const QString& game, bool installed, const QString& version,
                                         bool firstExpansion, bool secondExpansion)
{
    const bool first = game == u"NWN1"_s;
    if (!installed)
        return first ? u"NWN 1 Application Not Present"_s : u"NWN 2 Application Not Present"_s;
    QString line = (first ? u"Installed NWN1 Version: "_s : u"Installed NWN2 Version: "_s) + version;
    QString words;
    if (firstExpansion)
        words += first ? u" SOU"_s : u" SOZ"_s;
    if (secondExpansion)
        words += first ? u" HOTU"_s : u" MOTB"_s;
    if (words.isEmpty())
        line += u" ( OC Only )"_s;
    else
        line += u" ( "_s + words.trimmed() + u" )"_s;
    return line;
}

void WindowWyrmgatePrefs::UpdateWindowBasedOnGameVersion()
{
    // The game the main window shows: the stored choice, else the installed game.
    const QString g = NeverwinterFunctions::GetLaunchGame();
    const bool second = sameText(g, u"NWN2"_s);
    const bool first = sameText(g, u"NWN1"_s);
    if (second || first) {
        const QString game = second ? u"NWN2"_s : u"NWN1"_s;
        if (!sameText(sCurrentDisplayedGameVersion, game)) {
            sCurrentDisplayedGameVersion = game;
            ui->ButttonOpenApplication->setEnabled(false);
            ui->ButttonOpenApplication->setText(second ? u"Show NWN2 Folder"_s : u"Show NWN1 Folder"_s);
            LoadPreferencesToWindow();
        }
        // Worked out on every call, so a folder chosen or an alternate
        // folder ticked or unticked shows at once.
        const bool installed =
            second ? NeverwinterFunctions::GetNWN2Installed() : NeverwinterFunctions::GetNWN1Installed();
        QString version;
        bool x1 = false;
        bool x2 = false;
        if (installed) {
            version = second ? NeverwinterFunctions::GetNWN2Version() : NeverwinterFunctions::GetNWN1Version();
            x1 = second ? NeverwinterFunctions::GetNWN2InstalledSOZ() : NeverwinterFunctions::GetNWN1InstalledSOU();
            x2 = second ? NeverwinterFunctions::GetNWN2InstalledMOTB() : NeverwinterFunctions::GetNWN1InstalledHOTU();
        }
        ui->ButttonOpenApplication->setEnabled(installed);
        ui->Label_InstalledVersion->setText(versionLine(game, installed, version, x1, x2));
        ui->Label_ApplicationPath->setText(second ? NeverwinterFunctions::GetNWN2AppFolderStr()
                                                  : NeverwinterFunctions::GetNWN1AppFolderStr());
        QString nwnx = second ? NeverwinterFunctions::GetWyrmgateNWNX4DirStr() : NeverwinterFunctions::GetWyrmgateNWNX2DirStr();
        if (nwnx.isEmpty())
            nwnx = second ? u"NWNx4 is not installed"_s : u"NWNx2 is not installed"_s;
        ui->Label_NWNxPath->setText(nwnx);
        ui->Label_ToolsPath->setText(NeverwinterFunctions::GetWyrmgateToolsDirStr());
    }
    refreshPackageFolder();
    updateAltFolderVisibility();
    ui->Checkbox_UseWine->setVisible(true);
    ui->GroupBox_NWNx->setVisible(false);
}

WindowWyrmgatePrefs::PackageFolderState WindowWyrmgatePrefs::packageFolderState(bool exists, bool directory,
                                                                                bool writeable, double totalBytes,
                                                                                double freeBytes)
{
    if (!exists)
        return {u"Package Storage Folder Is Not Valid"_s, true};
    if (!directory)
        return {u"Package Storage Folder Is Not a Folder"_s, true};
    if (!writeable)
        return {u"Package Storage Folder Not Writeable"_s, true};
    const auto count = [](double bytes) {
        return bytes <= 0 ? quint64(0) : static_cast<quint64>(std::min(bytes, 1.8e19));
    };
    const quint64 total = count(totalBytes);
    const quint64 free = count(freeBytes);
    const quint64 used = total > free ? total - free : 0;
    // One line each: a bare carriage return does not break a line in a label.
    return {u"Drive Size: "_s + KestinUtilities::BytesToHumanReadableStraight(total) + u'\n' + u"Used Space: "_s
                + KestinUtilities::BytesToHumanReadableStraight(used) + u'\n' + u"Remaining Free Space: "_s
                + KestinUtilities::BytesToHumanReadableStraight(free),
            false};
}

void WindowWyrmgatePrefs::refreshPackageFolder()
{
    ui->Label_PackageFolder->setText(u"Package Storage Folder"_s);
    setTextColour(ui->label_DiskUsageInfo, Qt::black);
    ui->label_DiskUsageInfo->setText(QString());

    const FolderItem f = NeverwinterFunctions::GetPackageStorageFolder();
    const bool exists = !f.isNull() && f.Exists();
    if (exists)
        ui->Label_PackageFolder->setText(u"Package Storage Folder: "_s + FileUtilities::PosixPath(f));
    const bool directory = exists && f.Directory();
    const bool writeable = directory && f.IsWriteable();
    const bool usable = exists && directory && writeable;
    const PackageFolderState state =
        packageFolderState(exists, directory, writeable, usable ? FileUtilities::TotalSpace(f) : 0.0,
                           usable ? FileUtilities::FreeSpace(f) : 0.0);
    setTextColour(ui->label_DiskUsageInfo, state.problem ? QColor(0, 255, 255) : QColor(Qt::black));
    ui->label_DiskUsageInfo->setText(state.text);
}

void WindowWyrmgatePrefs::updateAltFolderVisibility()
{
    const bool alt = ui->Checkbox_UseAltGameFolder->isChecked();
    ui->ButtonBrowseApplication->setVisible(alt);
    ui->fieldGameApplicationPath->setVisible(alt);
}

void WindowWyrmgatePrefs::LoadPreferencesToWindow()
{
    const LoadingGuard guard(bLoading);
    KestinPreferences& p = prefs();
    const QString id = sCurrentDisplayedGameVersion;
    if (sameText(id, u"NWN1"_s))
        ui->AppNamePopupMenu->setCurrentIndex(0);
    else if (sameText(id, u"NWN2"_s))
        ui->AppNamePopupMenu->setCurrentIndex(1);
    ui->Checkbox_UseAltGameFolder->setChecked(p.GameUseAltGameFolder(id));
    updateAltFolderVisibility();
    ui->Checkbox_UseWine->setChecked(p.GameUseWine(id));
    ui->fieldGameApplicationPath->setText(p.GameApplicationFolder(id));
    ui->fieldNWNxPath->setText(p.NWNxFolder(id));
    ui->fieldToolsPath->setText(p.ToolsFolder());
    ui->FieldNetworkGlobalTimeout->setText(QString::number(p.NetworkGlobalTimeout()));
    ui->Checkbox_AllowConfigModification->setChecked(p.GameAllowConfigModification(id));
    ui->Checkbox_AllowTouchingApplicationFolder->setChecked(p.GameAllowApplicationfolderModification(id));
    ui->Checkbox_GameAutoLoadResources->setChecked(p.GameAutoLoadResources(id));
    ui->Checkbox_AllowVersionCheck->setChecked(p.AllowVersionCheck());
    ui->fieldPackageFolder->setText(p.PackageFolderPath());
    ui->fieldPreferredMirror->setText(p.PackagePreferredMirror());
    ui->Checkbox_AlwaysCalcHashes->setChecked(p.PackageAlwaysCalcHashes());
    ui->fieldPackageContentLimit->setText(p.PackageContentLimit());
    ui->Checkbox_Debugging->setChecked(p.PrefDebugging());
    ui->Checkbox_EmailBugs->setChecked(p.PrefEmailBugs());
    const QString separator = p.Assembler2daSeparator();
    ui->popup_2daSeparator->setCurrentIndex(
        separator.isEmpty() ? 0 : KestinUIFunctions::IndexOfPopupRow(ui->popup_2daSeparator, separator, false, false));
    ui->FieldLoginAPI->setText(p.AuthenticationFieldLoginAPI());
    ui->FieldPasswordAPI->setText(p.AuthenticationFieldPasswordAPI());
    ui->FieldLoginNexus->setText(p.AuthenticationFieldLoginNexus());
    ui->FieldPasswordNexus->setText(p.AuthenticationFieldPasswordNexus());
    ui->FieldLoginVault->setText(p.AuthenticationFieldLoginVault());
    ui->FieldPasswordVault->setText(p.AuthenticationFieldPasswordVault());
}

// ---- Setting handlers -------------------------------------------------------------

#define WG_TEXT_SETTER(Field, Accessor)                     \
    void WindowWyrmgatePrefs::Field##_TextChange()          \
    {                                                       \
        if (!bLoading)                                      \
            prefs().Accessor(ui->Field->text());            \
    }
#define WG_GAME_TEXT_SETTER(Field, Accessor)                                   \
    void WindowWyrmgatePrefs::Field##_TextChange()                             \
    {                                                                          \
        if (!bLoading)                                                         \
            prefs().Accessor(sCurrentDisplayedGameVersion, ui->Field->text()); \
    }
#define WG_BOOL_SETTER(Box, Accessor)                   \
    void WindowWyrmgatePrefs::Box##_Action()            \
    {                                                   \
        if (!bLoading)                                  \
            prefs().Accessor(ui->Box->isChecked());     \
    }
#define WG_GAME_BOOL_SETTER(Box, Accessor)                                     \
    void WindowWyrmgatePrefs::Box##_Action()                                   \
    {                                                                          \
        if (!bLoading)                                                         \
            prefs().Accessor(sCurrentDisplayedGameVersion, ui->Box->isChecked()); \
    }

WG_GAME_TEXT_SETTER(fieldGameApplicationPath, GameApplicationFolder)
WG_GAME_TEXT_SETTER(fieldNWNxPath, NWNxFolder)
WG_TEXT_SETTER(fieldToolsPath, ToolsFolder)
WG_TEXT_SETTER(fieldPackageFolder, PackageFolderPath)
WG_TEXT_SETTER(fieldPackageContentLimit, PackageContentLimit)
WG_TEXT_SETTER(fieldPreferredMirror, PackagePreferredMirror)
WG_TEXT_SETTER(FieldLoginAPI, AuthenticationFieldLoginAPI)
WG_TEXT_SETTER(FieldPasswordAPI, AuthenticationFieldPasswordAPI)
WG_TEXT_SETTER(FieldLoginNexus, AuthenticationFieldLoginNexus)
WG_TEXT_SETTER(FieldPasswordNexus, AuthenticationFieldPasswordNexus)
WG_TEXT_SETTER(FieldLoginVault, AuthenticationFieldLoginVault)
WG_TEXT_SETTER(FieldPasswordVault, AuthenticationFieldPasswordVault)
WG_GAME_BOOL_SETTER(Checkbox_UseWine, GameUseWine)
WG_GAME_BOOL_SETTER(Checkbox_GameAutoLoadResources, GameAutoLoadResources)
WG_GAME_BOOL_SETTER(Checkbox_AllowTouchingApplicationFolder, GameAllowApplicationfolderModification)
WG_GAME_BOOL_SETTER(Checkbox_AllowConfigModification, GameAllowConfigModification)
WG_BOOL_SETTER(Checkbox_AlwaysCalcHashes, PackageAlwaysCalcHashes)
WG_BOOL_SETTER(Checkbox_Debugging, PrefDebugging)
WG_BOOL_SETTER(Checkbox_EmailBugs, PrefEmailBugs)
WG_BOOL_SETTER(Checkbox_AllowVersionCheck, AllowVersionCheck)

#undef WG_TEXT_SETTER
#undef WG_GAME_TEXT_SETTER
#undef WG_BOOL_SETTER
#undef WG_GAME_BOOL_SETTER

void WindowWyrmgatePrefs::Checkbox_UseAltGameFolder_Action()
{
    updateAltFolderVisibility();
    if (bLoading)
        return;
    // The game lookup reads the tick on every call: unticking keeps the typed
    // folder but stops using and showing it, at once.
    prefs().GameUseAltGameFolder(sCurrentDisplayedGameVersion, ui->Checkbox_UseAltGameFolder->isChecked());
    UpdateWindowBasedOnGameVersion();
}

void WindowWyrmgatePrefs::FieldNetworkGlobalTimeout_TextChange()
{
    if (bLoading)
        return;
    // The store clamps to 1..30; the field keeps what was typed.
    prefs().NetworkGlobalTimeout(leadingNumber(ui->FieldNetworkGlobalTimeout->text()));
}

void WindowWyrmgatePrefs::fieldGameApplicationPath_LostFocus()
{
    UpdateWindowBasedOnGameVersion();
}

void WindowWyrmgatePrefs::fieldNWNxPath_LostFocus()
{
    UpdateWindowBasedOnGameVersion();
}

// ---- Folder choosers ----------------------------------------------------------------

void WindowWyrmgatePrefs::ButtonBrowseApplication_Action()
{
    const QString game = sCurrentDisplayedGameVersion;
    QString title;
    QString prompt;
    if (sameText(game, u"NWN2"_s)) {
        title = u"Neverwinter Nights 2 Folder"_s;
        prompt = u"Select the Main Neverwinter Nights 2 Application Folder"_s;
    } else if (sameText(game, u"NWN1"_s)) {
        title = u"Neverwinter Nights 1 Folder"_s;
        prompt = u"Select the Neverwinter Nights 1 Application Folder"_s;
    } else {
        title = game + u" Folder"_s;
        prompt = u"Select the "_s + game + u" Application Folder"_s;
    }
    ui->fieldGameApplicationPath->setText(
        KestinFileAccessors::selectGameFolder(ui->fieldGameApplicationPath->text(), title, prompt));
    UpdateWindowBasedOnGameVersion();
}

void WindowWyrmgatePrefs::ButtonBrowseNWNx_Action()
{
    const QString game = sCurrentDisplayedGameVersion;
    if (sameText(game, u"NWN2"_s))
        ui->fieldNWNxPath->setText(KestinFileAccessors::selectGameFolder(ui->fieldNWNxPath->text(), u"NWNx4 Folder"_s,
                                                                         u"Select the NWNx folder for NWN 2 Folder"_s));
    else if (sameText(game, u"NWN1"_s))
        ui->fieldNWNxPath->setText(KestinFileAccessors::selectGameFolder(ui->fieldNWNxPath->text(), u"NWNx2 Folder"_s,
                                                                         u"Select the NWNx folder for NWN 1  Folder"_s));
    UpdateWindowBasedOnGameVersion();
}

void WindowWyrmgatePrefs::ButtonBrowseTools_Action()
{
    ui->fieldToolsPath->setText(
        KestinFileAccessors::selectFolder(ui->fieldToolsPath->text(), u"Tools Folder"_s, u"Select the Tools Folder"_s));
}

void WindowWyrmgatePrefs::ButtonBrowsePackageFolder_Action()
{
    QString start = ui->fieldPackageFolder->text();
    if (start.isEmpty()) {
        const FolderItem folder = NeverwinterFunctions::GetPackageStorageFolder();
        if (!folder.isNull())
            start = FileUtilities::PosixPath(folder);
    }
    ui->fieldPackageFolder->setText(KestinFileAccessors::selectFolder(
        start, u"Package Storage Folder"_s, u"Select the Package Storage Folder For Downloaded Content"_s));
}

// ---- Show buttons ----------------------------------------------------------------------

void WindowWyrmgatePrefs::ButttonOpenApplication_Action()
{
    const QString game = sCurrentDisplayedGameVersion;
    if (sameText(game, u"NWN1"_s))
        openIfFolder(NeverwinterFunctions::GetNWN1AppFolder());
    else if (sameText(game, u"NWN2"_s))
        openIfFolder(NeverwinterFunctions::GetNWN2AppFolder());
}

void WindowWyrmgatePrefs::ButttonOpenNWNx_Action()
{
    const QString game = sCurrentDisplayedGameVersion;
    if (sameText(game, u"NWN1"_s))
        openIfFolder(NeverwinterFunctions::GetWyrmgateNWNX2Dir(false));
    else if (sameText(game, u"NWN2"_s))
        openIfFolder(NeverwinterFunctions::GetWyrmgateNWNX4Dir(false));
}

void WindowWyrmgatePrefs::ButttonOpenTools_Action()
{
    openIfFolder(NeverwinterFunctions::GetWyrmgateToolsDir(false));
}

void WindowWyrmgatePrefs::ButtonOpenPackageFolder_Action()
{
    openIfFolder(NeverwinterFunctions::GetPackageStorageFolder());
}

// ---- Credential hash --------------------------------------------------------------------

void WindowWyrmgatePrefs::BevelButton2_Action()
{
    const QString password = ui->FieldPasswordAPI->text().trimmed();
    if (password != ui->FieldPasswordAPI->text())
        ui->FieldPasswordAPI->setText(password);
    const QString login = ui->FieldLoginAPI->text();
    DialogService& dialogs = Services::dialogs();
    if (login.isEmpty()) {
        dialogs.messageBox(u"Please enter a valid Login ( should match your  Old Vault user name )"_s);
        return;
    }
    if (password.isEmpty()) {
        dialogs.messageBox(u"Please enter a Password"_s);
        return;
    }
    if (password.size() <= 6 || sameText(password, u"password"_s)) {
        dialogs.messageBox(u"Please enter a good Password"_s);
        return;
    }
    const MemoryBlock digest = CryptoTesting::SHAone(MemoryBlock((login + u':' + password).toUtf8()));
    QGuiApplication::clipboard()->setText(QString::fromLatin1(digest.bytes().toHex().toUpper()));
}

void WindowWyrmgatePrefs::popup_2daSeparator_Change(int index)
{
    // The next 2DA save reads the separator from this setting.
    if (index >= 0)
        App::kestinPreferences().Assembler2daSeparator(ui->popup_2daSeparator->itemText(index));
}

} // namespace wg
