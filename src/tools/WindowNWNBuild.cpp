/*
 * Runs a single tool window that opens game folders, compiles a folder of scripts, starts the
 * toolset, opens archive files and web pages, and keeps a player folder and a processor core
 * choice. The constructor builds the form and wires the buttons, and the first show fills the
 * fields from the preferences. From then on, edits are stored as they happen, with bLoading
 * holding back those writes while the fields are being filled. Most folder buttons end in
 * openFolder(), which opens the folder or puts a message in the window. The selected game is asked
 * for at each click, so the same button can lead to a different folder after the game changes.
 */
#include "tools/WindowNWNBuild.h"

#include "ui_WindowNWNBuild.h"

#include "documents/DocumentController.h"
#include "documents/FileTypes.h"
#include "platform/gui/EscapeCloses.h"
#include "tools/NWNScriptCompiler.h"
#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinFileAccessors.h"
#include "foundation/KestinUtilities.h"
#include "games/GameInstallLayout.h"
#include "games/NeverwinterFunctions.h"
#include "launch/Launcher.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "platform/UrlOpener.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/WindowMenuBar.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "tools/SystemQueries.h"
#include "tools/ToolWindows.h"
#include "foundation/LeadingNumber.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUrl>

#include <algorithm>

namespace wg {

namespace {
// Pages on other parties' sites that the link buttons open.
const char* const kPasteSite = "https://paste.nwn2cr.com/";
const char* const kIrcPage = "https://www.nwn2cr.com/irc";
const char* const kNWNxSite = "https://www.nwnx.org/";

// Asked afresh on each call and never cached, since the selected game can change while the window
// is open. Anything other than "NWN1" is treated as the second game.
bool isFirstGame() { return NeverwinterFunctions::GetSelectedNWNGameVersion() == QLatin1String("NWN1"); }

// The null test comes first so that Exists() and Directory() are not asked of an empty item. A
// plain file with the right name does not count as a folder.
bool isFolder(const FolderItem& item) { return !item.isNull() && item.Exists() && item.Directory(); }

// Never below 1, so core 1 stays selectable even when the system query reports 0.
qint32 processors() { return std::max<qint32>(1, SystemQueries::current().numberProcessors()); }

// The number at the start of a text ("3", "2 cores"); 0 when there is none.
qint32 leadingNumber(const QString& text) { return LeadingNumber::whole32(text); }

// The result is dropped, so the window shows no message about how the opening went.
void openAddress(const QString& address) { (void)Services::urlOpener().openUrl(QUrl(address)); }
} // namespace

// Empties itself when the window is destroyed, which lets showSingle() tell a closed window from
// an open one without any bookkeeping in the destructor.
QPointer<WindowNWNBuild> WindowNWNBuild::s_instance;

WindowNWNBuild* WindowNWNBuild::instance() { return s_instance.data(); }

// Reuses the open window if there is one. Showing it again does not refill the fields, because
// showEvent() loads them just once per window, so unsaved state on screen survives the call.
WindowNWNBuild* WindowNWNBuild::showSingle()
{
    if (s_instance.isNull())
        s_instance = new WindowNWNBuild();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

WindowNWNBuild::WindowNWNBuild(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::WindowNWNBuild>())
{
    WindowMenuBar::attach(this);
    ui->setupUi(this);
    EscapeCloses::install(this);
    // Elements of a control array share the array's name; the form keeps
    // object names unique, so the name is given back here.
    for (QWidget* element : findChildren<QWidget*>()) {
        // An element without this property yields an empty string and keeps its own name. The loop
        // has to run before connectHandlers(), because Checkbox_TSCore() finds the boxes by the
        // shared name and would return null for them otherwise.
        const QString array = element->property("controlArray").toString();
        if (!array.isEmpty())
            element->setObjectName(array);
    }
    // Closing destroys the window, which clears s_instance; the next showSingle() then builds a
    // new one and loads the preferences again.
    setAttribute(Qt::WA_DeleteOnClose);
    connectHandlers();
    AddMenuHandlers();
}

WindowNWNBuild::~WindowNWNBuild() = default;

// Finds a box by the shared array name plus its controlIndex property. A box without that property
// reads as 0 and so never matches the indexes 1 to 4 used here. Callers use the result without a
// null test, so the form must carry all four boxes.
QCheckBox* WindowNWNBuild::Checkbox_TSCore(int index) const
{
    const QList<QCheckBox*> boxes = findChildren<QCheckBox*>(QStringLiteral("Checkbox_TSCore"));
    for (QCheckBox* box : boxes) {
        if (box->property("controlIndex").toInt() == index)
            return box;
    }
    return nullptr;
}

void WindowNWNBuild::connectHandlers()
{
    using W = WindowNWNBuild;
    connectHandler(ui->Bevel_toolset111, &QPushButton::clicked, this, &W::Bevel_toolset111_Action);
    connectHandler(ui->Bevel_toolset11, &QPushButton::clicked, this, &W::Bevel_toolset11_Action);
    connectHandler(ui->Bevel_compilefolder, &QPushButton::clicked, this, &W::Bevel_compilefolder_Action);
    connectHandler(ui->Bevel_OpenFolderOverride, &QPushButton::clicked, this, &W::Bevel_OpenFolderOverride_Action);
    connectHandler(ui->Bevel_OpenFolderHak, &QPushButton::clicked, this, &W::Bevel_OpenFolderHak_Action);
    connectHandler(ui->Bevel_OpenFolderUI, &QPushButton::clicked, this, &W::Bevel_OpenFolderUI_Action);
    connectHandler(ui->Bevel_OpenFolderTlkFolder, &QPushButton::clicked, this, &W::Bevel_OpenFolderTlkFolder_Action);
    connectHandler(ui->Bevel_OpenFolderToolsetPlugins, &QPushButton::clicked, this,
                   &W::Bevel_OpenFolderToolsetPlugins_Action);
    connectHandler(ui->Bevel_OpenFolderInput, &QPushButton::clicked, this, &W::Bevel_OpenFolderInput_Action);
    connectHandler(ui->Bevel_Community1114, &QPushButton::clicked, this, &W::Bevel_Community1114_Action);
    connectHandler(ui->Bevel_Community11213, &QPushButton::clicked, this, &W::Bevel_Community11213_Action);
    connectHandler(ui->Bevel_toolset1, &QPushButton::clicked, this, &W::Bevel_toolset1_Action);
    connectHandler(ui->Bevel_Community112121, &QPushButton::clicked, this, &W::Bevel_Community112121_Action);
    connectHandler(ui->Bevel_toolset12, &QPushButton::clicked, this, &W::Bevel_toolset12_Action);
    // The array counts from 1, matching the core numbers. The lambda copies index, since the loop
    // variable is gone by the time a box is toggled.
    for (int index = 1; index <= 4; ++index) {
        connectHandler(Checkbox_TSCore(index), &QCheckBox::toggled, this,
                       [index](W* window) { window->Checkbox_TSCore_Action(index); });
    }
    connectHandler(ui->Bevel_toolset, &QPushButton::clicked, this, &W::Bevel_toolset_Action);
    connectHandler(ui->Bevel_SelectPlayerFolder, &QPushButton::clicked, this, &W::Bevel_SelectPlayerFolder_Action);
    // textChanged also fires when code sets the text, not just on typing. The folder picker relies
    // on this to get its choice stored, and Event_Open() needs bLoading because of it.
    connectHandler(ui->FieldPlayerFolder, &QLineEdit::textChanged, this, &W::FieldPlayerFolder_TextChange);
    connectHandler(ui->BevelButton1, &QPushButton::clicked, this, &W::BevelButton1_Action);
    connectHandler(ui->ButtonClose, &QPushButton::clicked, this, &W::ButtonClose_Action);
    connectHandler(ui->Bevel_Community11121, &QPushButton::clicked, this, &W::Bevel_Community11121_Action);
    connectHandler(ui->Bevel_Community11, &QPushButton::clicked, this, &W::Bevel_Community11_Action);
}

void WindowNWNBuild::AddMenuHandlers()
{
    MenuDispatch::bind(this, QStringLiteral("FileClose"), [this] { (void)_FileClose_Action(); });
}

void WindowNWNBuild::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for instance after being hidden. The flag is set
    // before loading, so a show event arriving during Event_Open() cannot start it a second time.
    if (!m_opened) {
        m_opened = true;
        runGuarded([this] { Event_Open(); });
    }
}

void WindowNWNBuild::Event_Open()
{
    // Stays true until the function is left by any route, then returns to its former value.
    // Without it, filling the fields would fire their change handlers and write to the
    // preferences.
    const QScopedValueRollback loading(bLoading, true);
    const qint32 n = processors();
    SetSelectedTSCore(1);
    // Cores the machine lacks are hidden: with 2 processors, boxes 1 and 2 are visible and 3 and 4
    // are not.
    for (int index = 1; index <= 4; ++index)
        Checkbox_TSCore(index)->setVisible(index <= n);
    KestinPreferences& preferences = App::kestinPreferences();
    ui->FieldPlayerFolder->setText(preferences.KestinGetNWNLaunchPlayerFolder());
    // Text with no leading number gives 0, which leaves no box ticked. A stored "3" on a machine
    // with 2 processors ticks box 2, because SetSelectedTSCore() lowers it.
    SetSelectedTSCore(leadingNumber(preferences.KestinGetNWNLaunchCore()));
}

bool WindowNWNBuild::_FileClose_Action()
{
    close();
    return false;
}

void WindowNWNBuild::ButtonClose_Action() { close(); }

// The text stays visible until a later message replaces it.
void WindowNWNBuild::showMessage(const QString& text)
{
    ui->sMessage->setText(text);
    ui->sMessage->setVisible(true);
}

// ---- Core choice -------------------------------------------------------------

void WindowNWNBuild::SetSelectedTSCore(qint32 core)
{
    const qint32 n = processors();
    if (core > n)
        core = n;
    for (int index = 1; index <= 4; ++index)
        Checkbox_TSCore(index)->setChecked(index == core);
}

// Reads the choice from the boxes and, outside loading, also stores it, so calling it is not free
// of side effects. The lowest ticked box within the processor count wins; 0 means none is ticked.
qint32 WindowNWNBuild::GetSelectedTSCore()
{
    const qint32 n = processors();
    qint32 core = 0;
    for (int index = 1; index <= 4; ++index) {
        if (Checkbox_TSCore(index)->isChecked() && index <= n) {
            core = index;
            break;
        }
    }
    // With no box ticked nothing is written, so the preference keeps its last value instead of
    // becoming "0".
    if (core != 0 && !bLoading)
        App::kestinPreferences().KestinSetNWNTSCore(QString::number(core));
    return core;
}

// Makes the four boxes behave as one choice. Ticking 2 while 1 is ticked unticks 1, which enters
// this handler again for box 1; that call skips the loop because box 1 is now off, so the
// recursion ends there. Both calls then find box 2 and store "2". A user may also untick the last
// box, leaving no choice.
void WindowNWNBuild::Checkbox_TSCore_Action(int index)
{
    if (Checkbox_TSCore(index)->isChecked()) {
        for (int other = 1; other <= 4; ++other) {
            if (other != index)
                Checkbox_TSCore(other)->setChecked(false);
        }
    }
    if (!bLoading)
        (void)GetSelectedTSCore();
}

// ---- Player folder -----------------------------------------------------------

void WindowNWNBuild::Bevel_SelectPlayerFolder_Action()
{
    // No explicit save is needed: setting a different text fires FieldPlayerFolder_TextChange(),
    // which stores it.
    ui->FieldPlayerFolder->setText(KestinFileAccessors::selectGameFolder(
        ui->FieldPlayerFolder->text(), QStringLiteral("Player Folder"),
        QStringLiteral("Select Player Folder For This Configuration")));
}

void WindowNWNBuild::FieldPlayerFolder_TextChange()
{
    // Stores every edit, including half-typed paths. Whether the path is a folder is tested later,
    // when a button uses it.
    if (!bLoading)
        App::kestinPreferences().KestinSetNWNLaunchPlayerFolder(ui->FieldPlayerFolder->text());
}

// An empty field means the second game's default player folder. A typed path that is not a folder
// gives a null item rather than falling back to the default, so the user gets a message instead of
// the wrong folder.
FolderItem WindowNWNBuild::playerFolder() const
{
    const QString text = ui->FieldPlayerFolder->text();
    const FolderItem folder = text.isEmpty() ? NeverwinterFunctions::GetNWN2DefaultPlayerFolder()
                                             : KestinUtilities::StringToFolderItem(text, true);
    return isFolder(folder) ? folder : FolderItem();
}

// For the first game the player folder field is ignored. For the second, an empty or unusable path
// is passed on as a null item, leaving the choice to GetNWN2OverrideFolder(). That result is
// returned unchecked, and openFolder() tests it.
FolderItem WindowNWNBuild::GetOverrideFolder() const
{
    if (isFirstGame()) {
        const FolderItem folder = NeverwinterFunctions::GetNWN1OverrideFolder();
        return isFolder(folder) ? folder : FolderItem();
    }
    const QString text = ui->FieldPlayerFolder->text();
    FolderItem typed;
    if (!text.isEmpty()) {
        typed = KestinUtilities::StringToFolderItem(text, true);
        if (!isFolder(typed))
            typed = FolderItem();
    }
    return NeverwinterFunctions::GetNWN2OverrideFolder(typed, true);
}

// ---- Folder openers ----------------------------------------------------------

void WindowNWNBuild::openFolder(const FolderItem& folder, const QString& missing)
{
    if (isFolder(folder))
        (void)Services::urlOpener().openFolder(FileUtilities::PosixPath(folder));
    else
        showMessage(missing);
}

// Opens a named folder inside the player folder of the selected game. The parent is tested before
// the child, so the message names the level that failed: for "hak" in the second game, a bad
// player path gives "Chosen Player Home Folder was not found", while a good one without the
// subfolder gives "NWN2 Hak Folder was not found".
void WindowNWNBuild::openGameSubfolder(const QString& name, const QString& firstParentMissing,
                                       const QString& firstMissing, const QString& secondParentMissing,
                                       const QString& secondMissing)
{
    const bool first = isFirstGame();
    const FolderItem parent = first ? NeverwinterFunctions::GetNWN1PlayerFolder() : playerFolder();
    if (!isFolder(parent)) {
        showMessage(first ? firstParentMissing : secondParentMissing);
        return;
    }
    openFolder(parent.Child(name), first ? firstMissing : secondMissing);
}

void WindowNWNBuild::Bevel_OpenFolderOverride_Action()
{
    openFolder(GetOverrideFolder(), QStringLiteral("Chosen Player Override Folder was not found"));
}

void WindowNWNBuild::Bevel_OpenFolderHak_Action()
{
    openGameSubfolder(QStringLiteral("hak"), QStringLiteral("NWN1 Application Folder was not found"),
                      QStringLiteral("NWN1 Hak Folder was not found"),
                      QStringLiteral("Chosen Player Home Folder was not found"),
                      QStringLiteral("NWN2 Hak Folder was not found"));
}

void WindowNWNBuild::Bevel_OpenFolderUI_Action()
{
    openGameSubfolder(QStringLiteral("ui"), QStringLiteral("NWN1 Application Folder was not found"),
                      QStringLiteral("NWN1 User Interface Folder was not found"),
                      QStringLiteral("Chosen Player Home Folder was not found"),
                      QStringLiteral("NWN2 User Interface Folder was not found"));
}

void WindowNWNBuild::Bevel_OpenFolderTlkFolder_Action()
{
    openGameSubfolder(QStringLiteral("tlk"), QStringLiteral("NWN1 Player Folder was not found"),
                      QStringLiteral("NWN1 TLK Folder was not found"), QStringLiteral("Chosen TLK Folder was not found"),
                      QStringLiteral("NWN2 TLK Folder was not found"));
}

void WindowNWNBuild::Bevel_OpenFolderToolsetPlugins_Action()
{
    if (isFirstGame()) {
        showMessage(QStringLiteral("NWN1 Does not have a Toolet Plugin Folder ( yet )"));
        return;
    }
    const FolderItem player = playerFolder();
    if (!isFolder(player)) {
        showMessage(QStringLiteral("Chosen Toolset Folder was not found"));
        return;
    }
    // Each folder is made when missing; one that cannot be made says why.
    const auto made = [this](const FolderItem& folder, const QString& missing) {
        // MakeFolder() returns the reason for a failure, and an empty text counts as success. The
        // reason is appended to the given message, as in "NWN2 Toolset Folder was not found (the
        // folder /p/NWN2Toolset could not be made: ...)".
        if (const QString why = folder.MakeFolder(); !why.isEmpty()) {
            showMessage(missing + QStringLiteral(" (the folder %1 could not be made: %2)").arg(folder.path(), why));
            return false;
        }
        return true;
    };
    const FolderItem toolset = player.Child(QStringLiteral("NWN2Toolset"));
    if (!made(toolset, QStringLiteral("NWN2 Toolset Folder was not found")))
        return;
    // Plugins lies inside NWN2Toolset, so the outer folder must be made first, and a failure there
    // ends the handler.
    const FolderItem plugins = toolset.Child(QStringLiteral("Plugins"));
    if (!made(plugins, QStringLiteral("NWN2 Toolset Plugins Folder was not found")))
        return;
    openFolder(plugins, QStringLiteral("NWN2 Toolset Plugins Folder was not found"));
}

void WindowNWNBuild::Bevel_OpenFolderInput_Action()
{
    openFolder(NeverwinterFunctions::GetWyrmgateInputDir(false), QStringLiteral("Input Folder was not found"));
}

// ---- Compile -----------------------------------------------------------------

void WindowNWNBuild::Bevel_compilefolder_Action()
{
    try {
        NWNScriptCompiler compiler;
        // Comes from the main window, not from this window's player folder field, and may be null.
        const FolderItem player = ToolWindows::mainWindowFolderPlayer();
        FolderItem library;
        const QString stored = App::kestinPreferences().KestinGetFolderKVRLibrary();
        if (!stored.isEmpty()) {
            const QString real = KestinUtilities::ConvertStoredPathToRealPath(stored);
            // Only an absolute, existing path is taken. A relative one would be resolved against
            // the program's working directory. In the other cases library stays null and the
            // compiler is given no library folder.
            if (real.startsWith(u'/') && QFileInfo::exists(real))
                library = FolderItem(QFileInfo(real).absoluteFilePath());
        }
        // Script folders lie in the player folder, often under "~/.local/share" or "~/.wine".
        FileDialogRequest request;
        request.chooser = QStringLiteral("CompileFolder");
        request.showHidden = true;
        if (!player.isNull())
            request.startFolder = player.path();
        const std::optional<QString> chosen = Services::dialogs().chooseFolder(request);
        // Leaving the dialog without a choice ends quietly, before anything is compiled.
        if (!chosen || chosen->isEmpty())
            return;
        const FolderItem folder(*chosen);
        if (!folder.Exists())
            return;
        // The compiler is told that there is no player folder through an empty optional, not
        // through a null item. All settings are made before CompileFolder() runs.
        compiler.setFolderPlayer(player.isNull() ? std::nullopt : std::optional<FolderItem>(player));
        if (!library.isNull() && library.Exists())
            compiler.setFolderLibrary(library);
        compiler.setDebugging(true);
        compiler.setGameVersion(isFirstGame() ? QStringLiteral("NWN1") : QStringLiteral("NWN2"));
        compiler.CompileFolder(folder);
    } catch (RuntimeException& error) {
        BugReporterModule::Cascade(error, QStringLiteral("WindowNWNBuild.Bevel.compilefolder.Action"));
    }
}

// ---- Tool launchers ----------------------------------------------------------

void WindowNWNBuild::Bevel_toolset111_Action() { ToolWindows::showWindow(QStringLiteral("WindProcessUpdateFolder")); }
void WindowNWNBuild::Bevel_toolset11_Action() { ToolWindows::showWindow(QStringLiteral("WindCompareFolders")); }
void WindowNWNBuild::BevelButton1_Action() { ToolWindows::showWindow(QStringLiteral("FileInformationShow")); }

void WindowNWNBuild::Bevel_toolset_Action()
{
    // The toolset is a Windows program: only the second game's Wine install has
    // one to start, and only while that game is the chosen one.
    if (isFirstGame()) {
        showMessage(QStringLiteral("Feature only works in Windows at this moment in time"));
        return;
    }
    // Detected on every click, so an install added or moved while the window is open is noticed.
    const GameInstallLayout layout = GameInstallLayout::detect(QStringLiteral("NWN2"));
    if (layout.kind() != GameInstallLayout::Kind::Wine) {
        showMessage(QStringLiteral("Feature only works in Windows at this moment in time"));
        return;
    }
    const FolderItem toolset = layout.toolset();
    if (toolset.isNull()) {
        showMessage(QStringLiteral("Program does not exist: ") + layout.folder().path() +
                    QStringLiteral("/NWN2ToolsetLauncher.exe"));
        return;
    }
    // A non-empty failure means that there is nothing to launch; its text is shown and the
    // launcher is never created.
    const GameInstallLayout::Start start = layout.startOf(toolset, {});
    if (!start.failure.isEmpty()) {
        showMessage(start.failure);
        return;
    }
    Launcher launcher;
    launcher.setStart(start);
    launcher.Start();
    // Read after Start(), and shown only when it holds text.
    if (!launcher.sResult.isEmpty())
        showMessage(launcher.sResult);
}

// Opens the chosen file as a document and does nothing when no file is chosen. Both arguments may
// be empty, as the plain open button passes them.
void WindowNWNBuild::openFileDialog(const QString& prompt, const QString& filter)
{
    FileDialogRequest request;
    request.title = prompt;
    request.filter = filter;
    const std::optional<QString> file = Services::dialogs().chooseOpenFile(request);
    if (file && !file->isEmpty())
        DocumentController::OpenDocument(*file, false);
}

void WindowNWNBuild::Bevel_toolset1_Action() { openFileDialog(QString(), QString()); }

void WindowNWNBuild::Bevel_toolset12_Action()
{
    // One filter admitting the extensions of both kinds.
    QStringList patterns;
    for (const FileType* type : {&FileTypes::DocumentErf(), &FileTypes::DocumentHak()}) {
        for (const QString& extension : type->extensionList()) {
            const QString pattern = QStringLiteral("*.") + extension;
            // An extension that both types list is added once. Lists of "a, b" and "b, c" would
            // give "*.a *.b *.c".
            if (!patterns.contains(pattern))
                patterns << pattern;
        }
    }
    // Follows Qt's name filter form, a label and then the patterns in brackets separated by
    // spaces, so the semicolon belongs to the label alone.
    const QString filter = FileTypes::DocumentErf().Name + u';' + FileTypes::DocumentHak().Name + QStringLiteral(" (") +
                           patterns.join(u' ') + u')';
    openFileDialog(QStringLiteral("Select a Hak, Module, Erf or Save file to Open"), filter);
}

// ---- Links -------------------------------------------------------------------

void WindowNWNBuild::Bevel_Community112121_Action()
{
    // The query is simply appended, so the configured address must not already carry one.
    openAddress(ServiceAddresses::address(ServiceAddress::VaultApi) + QStringLiteral("?service=kvr"));
}

void WindowNWNBuild::Bevel_Community11121_Action() { openAddress(QString::fromLatin1(kPasteSite)); }
void WindowNWNBuild::Bevel_Community11_Action() { openAddress(QString::fromLatin1(kIrcPage)); }

void WindowNWNBuild::Bevel_Community11213_Action()
{
    // The page name is joined without a separator, so the configured address has to end in a
    // slash.
    openAddress(ServiceAddresses::address(ServiceAddress::OldVaultSite) +
                QStringLiteral("View.php?view=NWN2PlugIns.List"));
}

void WindowNWNBuild::Bevel_Community1114_Action() { openAddress(QString::fromLatin1(kNWNxSite)); }

} // namespace wg
