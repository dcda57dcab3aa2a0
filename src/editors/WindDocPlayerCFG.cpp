/*
 * Edits a player configuration: a folder, a difficulty and a table of check boxes, each tied to a
 * key of BaseCFG. Event_LoadDocument opens BaseCFG and fills the controls with bLoading raised;
 * afterwards each change goes straight into BaseCFG, and saving writes that. The difficulty passes
 * through a pair of lookups between the row shown and the code stored. An import refills the
 * controls the same way but puts the player folder back at the end.
 */
#include "editors/WindDocPlayerCFG.h"

#include "ui_WindDocPlayerCFG.h"

#include "foundation/KestinFileAccessors.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/ControlValues.h"

#include <QScopedValueRollback>

namespace wg {

namespace {
const QString kGame = QStringLiteral("Game Options");
const QString kDisplay = QStringLiteral("Display Options");
const QString kMain = QStringLiteral("Main");
const QString kPlayerFolder = QStringLiteral("PlayerFolder");
const QString kDifficulty = QStringLiteral("Difficulty Level");

struct Difficulty {
    const char* row;
    const char* code;
};
// Both lookups below search this table, so a row and its code are changed in one place. The row
// texts must match those of the popup, or a chosen row falls back to code 2.
constexpr Difficulty kDifficulties[] = {{"Easy", "1"}, {"Normal", "2"}, {"Hardcore", "3"}, {"Very Difficult", "4"}};
} // namespace

WindDocPlayerCFG::WindDocPlayerCFG(QWidget* parent) : WindDocCFG(parent), ui(std::make_unique<Ui::WindDocPlayerCFG>())
{
    ui->setupUi(this);
    setFixedSize(size());
    // The last value of a row inverts the box. Only the intro-movie row uses it: its key disables
    // what the box enables, so a stored 0 goes with a ticked box.
    m_boxes = {
        {ui->CBEnableIntroMovies, kDisplay, QStringLiteral("Disable Intro Movies"), QStringLiteral("0"), true},
        {ui->CBPauseOnLoseFocus, kGame, QStringLiteral("Pause On Lose Focus"), QStringLiteral("1"), false},
        {ui->CBClientChatLogging, kGame, QStringLiteral("ClientChatLogging"), QStringLiteral("1"), false},
        {ui->CBSpellTargetVisuals, kGame, QStringLiteral("Spell Target Visuals"), QStringLiteral("1"), false},
        {ui->CBShowHealthNumbers, kGame, QStringLiteral("Show Health Numbers"), QStringLiteral("0"), false},
        {ui->CBQuickSpellAutoClose, kGame, QStringLiteral("QuickSpellAutoClose"), QStringLiteral("0"), false},
        {ui->CBAutoSetCurrentTarget, kGame, QStringLiteral("AutoSetCurrentTarget"), QStringLiteral("0"), false},
        {ui->CBAutoRunAction, kGame, QStringLiteral("AutoRunAction"), QStringLiteral("1"), false},
        {ui->CBBuySellConfirm, kGame, QStringLiteral("BuySellConfirm"), QStringLiteral("1"), false},
        {ui->CBDebugText, kGame, QStringLiteral("Debug Text"), QStringLiteral("1"), false},
        {ui->CBEnableHotbar_0, kGame, QStringLiteral("EnableHotbar_0"), QStringLiteral("1"), false},
        {ui->CBEnableHotbar_1, kGame, QStringLiteral("EnableHotbar_1"), QStringLiteral("0"), false},
        {ui->CBEnableHotbar_2, kGame, QStringLiteral("EnableHotbar_2"), QStringLiteral("0"), false},
        {ui->CBEnableHotbar_3, kGame, QStringLiteral("EnableHotbar_3"), QStringLiteral("0"), false},
        {ui->CBShowModebar, kGame, QStringLiteral("ShowModebar"), QStringLiteral("1"), false},
        {ui->CBShowMinimap, kGame, QStringLiteral("ShowMinimap"), QStringLiteral("1"), false},
    };
    SaveButton = ui->BevelSave; // its Open event: enabled exactly while edited
    connectHandlers();
}

WindDocPlayerCFG::~WindDocPlayerCFG()
{
    // Hidden while the controls and handlers still exist: a field losing the
    // focus stores its value, which must not reach a half-destroyed window.
    hide();
}

void WindDocPlayerCFG::connectHandlers()
{
    connectHandler(ui->PlayerFolder, &QLineEdit::textChanged, this, &WindDocPlayerCFG::PlayerFolder_TextChange);
    connectHandler(ui->BtnDialogTLKPath, &QPushButton::clicked, this, &WindDocPlayerCFG::BtnDialogTLKPath_Action);
    connectHandler(ui->PopupMenuDifficulty, &QComboBox::currentIndexChanged, this,
                   &WindDocPlayerCFG::PopupMenuDifficulty_Change);
    connectHandler(ui->BevelImportSettings, &QPushButton::clicked, this, &WindDocPlayerCFG::BevelImportSettings_Action);
    connectHandler(ui->BevelSave, &QPushButton::clicked, this, &WindDocPlayerCFG::BevelSave_Action);
    connectHandler(ui->BevelClose, &QPushButton::clicked, this, &WindDocPlayerCFG::BevelClose_Action);
    connectHandler(ui->BevelCancel, &QPushButton::clicked, this, &WindDocPlayerCFG::BevelCancel_Action);
    // The sixteen check-box Action handlers are rows of the binding table.
    for (const BoxBinding& binding : m_boxes) {
        connectHandler(binding.box, &QCheckBox::stateChanged, this, [binding](WindDocPlayerCFG* self) {
            self->OnChangeFieldSaveIniData(binding.box, binding.section, binding.key, binding.inverted);
        });
    }
}

// Finds the row for a stored code: 3 gives Hardcore, and a missing or unknown code such as 9 gives
// Normal.
QString WindDocPlayerCFG::difficultyRow(const QString& code)
{
    for (const Difficulty& d : kDifficulties)
        if (code.compare(QLatin1StringView(d.code), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(d.row);
    return QStringLiteral("Normal");
}

// The reverse of difficultyRow. Its fallback 2 is the code of Normal, so both directions fall back
// to the same setting.
QString WindDocPlayerCFG::difficultyCode(const QString& row)
{
    for (const Difficulty& d : kDifficulties)
        if (row.compare(QLatin1StringView(d.row), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(d.code);
    return QStringLiteral("2");
}

void WindDocPlayerCFG::LoadConfigToFields()
{
    ControlValues::setText(ui->PlayerFolder, LoadStringFromIniData(kMain, kPlayerFolder));
    for (const BoxBinding& binding : std::as_const(m_boxes))
        LoadFieldFromIniData(binding.box, binding.section, binding.key, binding.defaultValue, binding.inverted);
    const QString row = difficultyRow(LoadStringFromIniData(kGame, kDifficulty));
    ControlValues::setCurrentIndex(ui->PopupMenuDifficulty,
                                   KestinUIFunctions::IndexOfPopupRow(ui->PopupMenuDifficulty, row, false, false));
    // Dropped only after the last control is filled, as the loads above prefer ImportCFG while it
    // exists.
    ImportCFG.reset();
}

void WindDocPlayerCFG::PlayerFolder_TextChange()
{
    // Text can change before a document is open, when there is nothing to store into.
    if (!BaseCFG)
        return;
    const QString text = ui->PlayerFolder->text();
    // An absent folder stays absent until something is typed: the game's own
    // default folder applies then.
    if (text.isEmpty() && !BaseCFG->HasKey(kMain, kPlayerFolder))
        return;
    // Once the key exists, clearing the field stores an empty text; the key is not removed.
    BaseCFG->Value(kMain, kPlayerFolder, text);
    SetDocumentEdited(true);
}

void WindDocPlayerCFG::BtnDialogTLKPath_Action()
{
    // setText raises textChanged, so PlayerFolder_TextChange does the storing. A result equal to
    // the text already shown raises nothing and marks no edit.
    ui->PlayerFolder->setText(
        KestinFileAccessors::selectGameFolder(ui->PlayerFolder->text(), QStringLiteral("Player Folder"),
                                              QStringLiteral("Select Player Folder For This Configuration")));
}

void WindDocPlayerCFG::PopupMenuDifficulty_Change()
{
    // During the fill an unknown code such as 9 is shown as Normal; without this test that could
    // store 2 in its place.
    if (bLoading)
        return;
    OnChangeFieldSaveIniData(difficultyCode(ui->PopupMenuDifficulty->currentText()), kGame, kDifficulty, QString());
}

void WindDocPlayerCFG::BevelImportSettings_Action()
{
    // Taking the focus makes an edited field store its value first.
    setFocus();
    // Copied before the import starts, because LoadConfigToFields fills this field too and would
    // show the imported folder.
    const QString folder = ui->PlayerFolder->text();
    // The import never changes the player folder: it is put back after the refill.
    runImport(
        &WindDocCFG::ImportConfigFromFolder, [this] { LoadConfigToFields(); },
        [this, folder] { ControlValues::setText(ui->PlayerFolder, folder); });
}

void WindDocPlayerCFG::BevelSave_Action()
{
    SaveDocument();
}

void WindDocPlayerCFG::BevelClose_Action()
{
    SaveDocument();
    close();
}

void WindDocPlayerCFG::BevelCancel_Action()
{
    // Clears the mark before closing, so the window closes as unedited; changes held in BaseCFG
    // stay unwritten.
    SetDocumentEdited(false);
    close();
}

bool WindDocPlayerCFG::Event_LoadDocument(const QString& file)
{
    // True reports a failed load, and the controls keep what they showed.
    if (!openBaseCFG(file))
        return true;
    // Raised only after the file is open and restored on every exit, so later choices of a
    // difficulty are stored again.
    const QScopedValueRollback loading(bLoading, true);
    LoadConfigToFields();
    return false;
}

bool WindDocPlayerCFG::Event_SaveDocument(const QString& file)
{
    return saveBaseCFG(file);
}

} // namespace wg
