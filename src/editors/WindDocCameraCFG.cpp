/*
 * Ties the controls of the camera settings window to section/key values of a configuration set.
 * The constructor builds the form, then a table of bindings plus three lists of popups, and only
 * then connects the handlers that walk them. Loading and importing share one fill: a loader sets a
 * control, the control's change handler runs, and that handler writes the value back into BaseCFG.
 * The bLoading flag separates the two cases, since some popup handlers store nothing while it is
 * set. Saving therefore has no gathering step and just writes BaseCFG out.
 */
#include "editors/WindDocCameraCFG.h"

#include "ui_WindDocCameraCFG.h"

#include "editors/TextFieldFloat.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/gui/ControlValues.h"

#include <QScopedValueRollback>

namespace wg {

namespace {

// The saver compares the field's text with the stored text before it applies a mask, so the mask
// shapes only what gets written, not whether something is written.
const QString kSpeedMask = QStringLiteral("####.000000");
const QString kFadeMask = QStringLiteral("####.00");
const QString kGame = QStringLiteral("Game Options");
const QString kControl = QStringLiteral("Control Options");
const QString kDisplay = QStringLiteral("Display Options");

// A camera mode's page: its control-name prefix and its section.
struct Page {
    // Goes between the kind of control and its own name: "CM" yields "FieldCMMouse_Turn_Min" for a
    // speed field and "CBCMFadeObjects" for a box.
    const char* prefix;
    const char* section;
};
// The order is fixed by the indexes below, and kModeBoxCount, the popup arrays and the fallback
// codes in buildBindings follow it too. The client mode's stored code and its tab index use the
// same numbering, so a page cannot be moved here alone.
constexpr Page kPages[] = {
    {"CM", "Character Mode Options"}, {"SM", "Strategy Mode Options"}, {"EM", "Exploration Mode Options"}};
constexpr int kCharacter = 0;
constexpr int kStrategy = 1;
constexpr int kExploration = 2;

// A speed quantity of a page with the defaults of its Min, Max, Default and Current keys.
struct Speed {
    // Serves both the control name and the key, which must therefore agree: "Edge_Turn" gives the
    // control "FieldSMEdge_Turn_Max" and the key "Edge_Turn_Max".
    const char* stem;
    // Parallel to kRoles. The texts are kept as strings because a loader puts a default into
    // BaseCFG as text when the key has no value.
    const char* defaults[4];
};
// The character page has no Edge_Move quantity, which is why cameraModeChanged leaves early for it
// instead of looking up Edge Move fields.
constexpr Speed kCharacterSpeeds[] = {
    {"Mousewheel_Speed", {"1.000000", "10.000000", "5.00000", "5.000000"}},
    {"Mouse_Turn", {"0.050000", "3.000000", "1.000000", "0.500000"}},
    {"Edge_Turn", {"0.80000", "10.000000", "5.000000", "3.000000"}},
    {"Camera_Lag", {"1.000000", "30.000000", "5.000000", "7.000000"}},
};
constexpr Speed kStrategySpeeds[] = {
    {"Mousewheel_Speed", {"1.000000", "75.000000", "25.000000", "23.000000"}},
    {"Mouse_Turn", {"0.500000", "8.000000", "3.500000", "3.500000"}},
    {"Edge_Turn", {"0.800000", "10.000000", "5.000000", "6.300000"}},
    {"Edge_Move", {"0.250000", "6.000000", "3.000000", "3.000000"}},
    {"Keyboard_Move", {"1.000000", "10.000000", "5.000000", "5.000000"}},
};
constexpr Speed kExplorationSpeeds[] = {
    {"Mousewheel_Speed", {"11.000000", "75.000000", "25.000000", "23.160000"}},
    {"Mouse_Turn", {"0.500000", "8.000000", "3.500000", "3.500000"}},
    {"Edge_Turn", {"0.800000", "10.000000", "5.000000", "5.000000"}},
    {"Edge_Move", {"0.250000", "6.000000", "3.000000", "2.952500"}},
    {"Keyboard_Move", {"1.000000", "10.000000", "5.000000", "4.960000"}},
};
// Min and Max must stay the first two: buildBindings tells limits from limited fields by "role <
// 2", and this order is also the order in which a quantity's fields are filled.
constexpr const char* kRoles[] = {"_Min", "_Max", "_Default", "_Current"};

// A per-mode box: name after the page prefix, key and default.
struct ModeBox {
    // Kept apart from the key because the two can differ: the box "FadeObjects" is stored under
    // "Fade Objects", with a space.
    const char* name;
    const char* key;
    const char* defaultValue;
};
// Each page takes a leading run of this list, so position decides which page has a box. Character
// takes the first six, up to the screen-edge turn; Exploration takes seven, adding the screen-edge
// move; Strategy takes all eight. A row inserted in the middle shifts boxes between pages unless
// the counts and the forms change with it.
constexpr ModeBox kModeBoxes[] = {
    {"FadeObjects", "Fade Objects", "1"},
    {"ShowMoveCursor", "Show Move Cursor", "1"},
    {"PossessAsDefault", "PossessAsDefault", "0"},
    {"CameraFollowAlways", "CameraFollowAlways", "0"},
    {"MouseMovement", "MouseMovement", "1"},
    {"EnableScreenEdgeCameraTurn", "Enable ScreenEdgeCameraTurn", "1"},
    {"EnableScreenEdgeCameraMove", "Enable ScreenEdgeCameraMove", "1"},
    {"AutoCenterFreeCam", "AutoCenterFreeCam", "1"},
};
// How many of the boxes above each page has.
constexpr int kModeBoxCount[] = {6, 8, 7};

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

// The row texts have to match those of the popups in the form, because both directions go through
// them: text to code when storing, code to text when loading.
QList<std::pair<QString, QString>> cameraModeCodes()
{
    return {{QStringLiteral("Chase Camera"), QStringLiteral("0")},
            {QStringLiteral("Top Down"), QStringLiteral("1")},
            {QStringLiteral("Stiff Chase Camera"), QStringLiteral("2")},
            {QStringLiteral("Free Camera"), QStringLiteral("3")},
            {QStringLiteral("Closeup Camera"), QStringLiteral("4")}};
}

// Letter case is ignored, so "top down" gives "1" with the camera-mode rows. A text that matches
// no row, including the empty text of a popup without a selection, gives the fallback.
QString codeOfRow(const QList<std::pair<QString, QString>>& rowsAndCodes, const QString& row, const QString& fallback)
{
    for (const auto& [rowText, code] : rowsAndCodes)
        if (row.compare(rowText, Qt::CaseInsensitive) == 0)
            return code;
    return fallback;
}

} // namespace

WindDocCameraCFG::WindDocCameraCFG(QWidget* parent) : WindDocCFG(parent), ui(std::make_unique<Ui::WindDocCameraCFG>())
{
    ui->setupUi(this);
    setFixedSize(size());
    // Needs the form's controls, which setupUi has just created and named, and must come before
    // connectHandlers, which connects only what the tables already hold.
    buildBindings();
    SaveButton = ui->BevelSave; // its Open event: enabled exactly while edited
    connectHandlers();
}

// Defined here and not in the header because the header only forward-declares the form class, and
// the unique_ptr needs the complete type to delete it.
WindDocCameraCFG::~WindDocCameraCFG()
{
    // Hidden while the controls and handlers still exist: a field losing the
    // focus stores its value, which must not reach a half-destroyed window.
    hide();
}

// The order of the calls below is the fill order of the window. Names composed from the tables are
// checked as they are looked up, so a mismatch between a table and the form throws out of the
// constructor and not later, during a load.
void WindDocCameraCFG::buildBindings()
{
    const auto named = [this](const QString& name) -> QWidget* {
        auto* control = findChild<QWidget*>(name);
        if (control == nullptr)
            throw RuntimeException(QStringLiteral("The camera window has no control ") + name + u'.');
        return control;
    };
    const auto field = [&](const QString& name) {
        auto* f = qobject_cast<TextFieldFloat*>(named(name));
        if (f == nullptr)
            throw RuntimeException(QStringLiteral("The camera window's ") + name +
                                   QStringLiteral(" is no numeric field."));
        return f;
    };
    const auto box = [&](const QString& name) {
        auto* b = qobject_cast<QCheckBox*>(named(name));
        if (b == nullptr)
            throw RuntimeException(QStringLiteral("The camera window's ") + name + QStringLiteral(" is no check box."));
        return b;
    };
    const auto addField = [&](TextFieldFloat* f, const QString& section, const QString& key, const char* def,
                              const QString& mask) {
        // Exactly one of box and field is set in a binding; connectHandlers and loadBinding choose
        // their path by testing box for null.
        m_bindings.push_back({nullptr, f, section, key, latin(def), mask});
    };
    const auto addBox = [&](QCheckBox* b, const QString& section, const QString& key, const char* def) {
        m_bindings.push_back({b, nullptr, section, key, latin(def), QString()});
    };

    // The speed grids: Min and Max fill before Default and Current, which
    // they hold; the limits of every Min and Max field are fixed at 100.
    const auto addSpeeds = [&](int page, const auto& speeds) {
        // For the character page and "Mouse_Turn" this binds "FieldCMMouse_Turn_Min" to the key
        // "Mouse_Turn_Min" in "Character Mode Options" with the default "0.050000", then does the
        // same for Max, Default and Current.
        const QString prefix = QStringLiteral("Field") + latin(kPages[page].prefix);
        const QString section = latin(kPages[page].section);
        for (const Speed& speed : speeds) {
            // Looked up ahead of the role loop because the Default and Current fields of the same
            // quantity point to these two as their limits.
            TextFieldFloat* min = field(prefix + latin(speed.stem) + QStringLiteral("_Min"));
            TextFieldFloat* max = field(prefix + latin(speed.stem) + QStringLiteral("_Max"));
            for (int role = 0; role < 4; ++role) {
                TextFieldFloat* f = field(prefix + latin(speed.stem) + latin(kRoles[role]));
                if (role < 2) {
                    f->maxValue = 100.0;
                } else {
                    // The limits are given as fields, not numbers, so they follow what the user
                    // enters. With the defaults, the character page's Mousewheel_Speed_Default is
                    // held between 1 and 10; filled before its Min and Max, it would be held to
                    // whatever those fields showed earlier.
                    f->minValueField = min;
                    f->maxValueField = max;
                }
                addField(f, section, latin(speed.stem) + latin(kRoles[role]), speed.defaults[role], kSpeedMask);
            }
        }
    };
    addSpeeds(kCharacter, kCharacterSpeeds);
    addSpeeds(kExploration, kExplorationSpeeds);
    addSpeeds(kStrategy, kStrategySpeeds);
    // These fields stand outside the grids and have no Min or Max partner, so they get a fixed
    // upper limit only.
    for (TextFieldFloat* f :
         {ui->FieldZoomSpeed, ui->FieldCameraTurnSpeed, ui->FieldContextMenuDelay, ui->FieldTooltipDelay,
          ui->fieldObjectFadeLength, ui->fieldObjectFadeStart, ui->fieldObjectFadePercentage})
        f->maxValue = 100.0;

    addField(ui->FieldContextMenuDelay, kGame, QStringLiteral("ContextMenuDelay"), "5.000000", kSpeedMask);
    addField(ui->FieldTooltipDelay, kGame, QStringLiteral("TooltipDelay"), "5.000000", kSpeedMask);
    addBox(ui->CBInvertMousePitch, kGame, QStringLiteral("InvertMousePitch"), "0");
    addBox(ui->CBInvertMouseYaw, kGame, QStringLiteral("InvertMouseYaw"), "0");
    addBox(ui->CBAlwaysDrawTransitions, kGame, QStringLiteral("AlwaysDrawTransitions"), "0");
    addBox(ui->CBAllowPartyLights, kGame, QStringLiteral("AllowPartyLights"), "1");
    // For Strategy and the last index, 7, this binds "CBSMAutoCenterFreeCam" to
    // "AutoCenterFreeCam" in "Strategy Mode Options", on by default.
    for (int page : {kCharacter, kStrategy, kExploration}) {
        for (int i = 0; i < kModeBoxCount[page]; ++i)
            addBox(box(QStringLiteral("CB") + latin(kPages[page].prefix) + latin(kModeBoxes[i].name)),
                   latin(kPages[page].section), latin(kModeBoxes[i].key), kModeBoxes[i].defaultValue);
    }
    // The mode pages use the same key text in their own sections; only the section keeps this
    // general setting apart from theirs.
    addBox(ui->CBEnableScreenEdgeCameraTurn, kControl, QStringLiteral("Enable ScreenEdgeCameraTurn"), "1");
    addField(ui->FieldZoomSpeed, kControl, QStringLiteral("Zoom Speed"), "3.000000", kSpeedMask);
    addField(ui->FieldCameraTurnSpeed, kControl, QStringLiteral("CameraTurnSpeed"), "1.000000", kSpeedMask);
    addBox(ui->CBHideSecondStoryTiles, kGame, QStringLiteral("Hide SecondStoryTiles"), "0");
    addBox(ui->CBMouseoverFeedback, kGame, QStringLiteral("MouseoverFeedback"), "1");
    addBox(ui->CBEnableObjectFadeCompanions, kDisplay, QStringLiteral("Enable ObjectFade Companions"), "1");
    addBox(ui->CBEnableObjectFadeTarget, kDisplay, QStringLiteral("Enable ObjectFade Target"), "1");
    addField(ui->fieldObjectFadePercentage, kDisplay, QStringLiteral("ObjectFade Percentage"), ".15", kFadeMask);
    addField(ui->fieldObjectFadeStart, kDisplay, QStringLiteral("ObjectFade Start"), "0.0", kFadeMask);
    addField(ui->fieldObjectFadeLength, kDisplay, QStringLiteral("ObjectFade Length"), ".15", kFadeMask);
    addBox(ui->CBTextBubbleMode, kGame, QStringLiteral("TextBubbleMode"), "1");
    addBox(ui->CBUseLargeFont, kDisplay, QStringLiteral("UseLargeFont"), "0");
    addBox(ui->CBShowSTRREF, kDisplay, QStringLiteral("ShowSTRREF"), "0");
    addBox(ui->CBEnableFloatyTextFeedback, kGame, QStringLiteral("Enable FloatyTextFeedback"), "1");

    QComboBox* const modes[] = {ui->PopupMenuCMCameraMode, ui->PopupMenuSMCameraMode, ui->PopupMenuEMCameraMode};
    QComboBox* const clicks[] = {ui->PopupMenuCMLeftClickAction, ui->PopupMenuSMLeftClickAction,
                                 ui->PopupMenuEMLeftClickAction};
    QComboBox* const highlights[] = {ui->PopupMenuCMMouseoverHighlightFlags, ui->PopupMenuSMMouseoverHighlightFlags,
                                     ui->PopupMenuEMMouseoverHighlightFlags};
    // Codes stored when the selected row is not in the table, such as the separator: Stiff Chase
    // Camera for Character, Closeup Camera for Strategy, Top Down for Exploration.
    const char* const modeFallbacks[] = {"2", "4", "1"};
    for (int page : {kCharacter, kStrategy, kExploration}) {
        const QString section = latin(kPages[page].section);
        // The row shown for an unknown or missing code is the popup's first one, a different
        // fallback from the code stored for an unknown row.
        m_cameraModes.push_back({modes[page], section, QStringLiteral("CameraMode"), cameraModeCodes(),
                                 latin(modeFallbacks[page]), modes[page]->itemText(0)});
        m_clickActions.push_back({clicks[page],
                                  section,
                                  QStringLiteral("LeftClickAction"),
                                  {{QStringLiteral("Move Character"), QStringLiteral("1")},
                                   {QStringLiteral("Scroll Camera"), QStringLiteral("2")},
                                   {QStringLiteral("Marquee selection"), QStringLiteral("3")}},
                                  QStringLiteral("1"),
                                  QStringLiteral("Move Character")});
        // The empty last value means that a code outside these three selects no row: with a stored
        // "12" the popup stays as it was and its handler does not run.
        m_highlights.push_back({highlights[page],
                                section,
                                QStringLiteral("Mouseover Highlight Flags"),
                                {{QStringLiteral("Nothing"), QStringLiteral("0")},
                                 {QStringLiteral("Only Objects"), QStringLiteral("74")},
                                 {QStringLiteral("Everything"), QStringLiteral("32767")}},
                                QStringLiteral("74"),
                                QString()});
    }
}

void WindDocCameraCFG::connectHandlers()
{
    // The plain store handlers of the 100 boxes and fields are rows of the
    // binding table; handlers with logic of their own are named members.
    for (const Binding& b : m_bindings) {
        // The binding is captured by value, so the handler does not depend on where the table's
        // elements lie in memory.
        if (b.box != nullptr)
            connectHandler(b.box, &QCheckBox::stateChanged, this, [b](WindDocCameraCFG* self) {
                // There is no bLoading test here: storing during a load is intended, as it carries
                // the text the control ends up with back into BaseCFG.
                self->OnChangeFieldSaveIniData(b.box, b.section, b.key, false);
            });
        else
            connectHandler(b.field, &TextFieldFloat::TextChange, this, [b](WindDocCameraCFG* self) {
                self->OnChangeFieldSaveIniData(b.field, b.section, b.key, b.format);
            });
    }
    connectHandler(ui->PopupMenuCMCameraMode, &QComboBox::currentIndexChanged, this,
                   &WindDocCameraCFG::PopupMenuCMCameraMode_Change);
    connectHandler(ui->PopupMenuSMCameraMode, &QComboBox::currentIndexChanged, this,
                   &WindDocCameraCFG::PopupMenuSMCameraMode_Change);
    connectHandler(ui->PopupMenuEMCameraMode, &QComboBox::currentIndexChanged, this,
                   &WindDocCameraCFG::PopupMenuEMCameraMode_Change);
    // The camera-mode popups are left out because their handlers also enable and disable other
    // controls.
    for (const std::vector<CodePopup>* list : {&m_clickActions, &m_highlights})
        for (const CodePopup& p : *list)
            connectHandler(p.popup, &QComboBox::currentIndexChanged, this,
                           [p](WindDocCameraCFG* self) { self->storeCodePopup(p); });
    connectHandler(ui->PopupMenuClientMode, &QComboBox::currentIndexChanged, this,
                   &WindDocCameraCFG::PopupMenuClientMode_Change);
    connectHandler(ui->BevelImportSettings, &QPushButton::clicked, this, &WindDocCameraCFG::BevelImportSettings_Action);
    connectHandler(ui->BevelSave, &QPushButton::clicked, this, &WindDocCameraCFG::BevelSave_Action);
    connectHandler(ui->BevelClose, &QPushButton::clicked, this, &WindDocCameraCFG::BevelClose_Action);
    connectHandler(ui->BevelCancel, &QPushButton::clicked, this, &WindDocCameraCFG::BevelCancel_Action);
}

// Without the bLoading test, opening a set whose click action is an unknown "7" would show "Move
// Character" and overwrite the value with "1". An import runs with the flag off, so there the
// shown row is stored.
void WindDocCameraCFG::storeCodePopup(const CodePopup& popup)
{
    if (bLoading)
        return;
    OnChangeFieldSaveIniData(codeOfRow(popup.rowsAndCodes, popup.popup->currentText(), popup.fallbackCode),
                             popup.section, popup.key, QString());
}

// Runs in full during a load as well, so the dependent controls match the mode as soon as the set
// is open. For Strategy with "Closeup Camera" the code is "4": the CameraFollowAlways box is
// disabled, and the Edge Move label and its four fields are enabled.
void WindDocCameraCFG::cameraModeChanged(int page)
{
    const CodePopup& popup = m_cameraModes.at(page);
    // The separator row, like any unknown text, stands for the page's own mode.
    const QString code = codeOfRow(popup.rowsAndCodes, popup.popup->currentText(), popup.fallbackCode);
    OnChangeFieldSaveIniData(code, popup.section, popup.key, QString());
    const QString prefix = latin(kPages[page].prefix);
    // Only the Chase Camera, code "0", leaves this box usable. The lookup relies on buildBindings
    // having found the same name on each page.
    findChild<QWidget*>(QStringLiteral("CB") + prefix + QStringLiteral("CameraFollowAlways"))->setEnabled(code == u"0");
    if (page == kCharacter)
        return;
    // Edge movement applies to the Free Camera and the Closeup Camera only. The fields are just
    // disabled; their values stay in the set.
    const bool edgeMove = code == u"3" || code == u"4";
    findChild<QWidget*>(QStringLiteral("Label_") + prefix + QStringLiteral("EdgeMove"))->setEnabled(edgeMove);
    for (const char* role : {"_Current", "_Min", "_Max", "_Default"})
        findChild<QWidget*>(QStringLiteral("Field") + prefix + QStringLiteral("Edge_Move") + latin(role))
            ->setEnabled(edgeMove);
}

void WindDocCameraCFG::PopupMenuCMCameraMode_Change()
{
    cameraModeChanged(kCharacter);
}
void WindDocCameraCFG::PopupMenuSMCameraMode_Change()
{
    cameraModeChanged(kStrategy);
}
void WindDocCameraCFG::PopupMenuEMCameraMode_Change()
{
    cameraModeChanged(kExploration);
}

// Row texts are compared exactly here, case included, and an unknown row counts as Strategy Mode.
void WindDocCameraCFG::PopupMenuClientMode_Change()
{
    const QString row = ui->PopupMenuClientMode->currentText();
    QString code = QStringLiteral("1");
    if (row == u"Character Mode")
        code = QStringLiteral("0");
    else if (row == u"Strategy Mode")
        code = QStringLiteral("1");
    else if (row == u"Exploration Mode")
        code = QStringLiteral("2");
    if (!bLoading)
        OnChangeFieldSaveIniData(code, kGame, QStringLiteral("Client Mode"), QString());
    // Done during a load too, so a set opens on the page of its stored mode. The code doubles as
    // the tab index, which requires the tabs to stand in the order Character, Strategy,
    // Exploration.
    ui->TabPanelCameraMode->setCurrentIndex(code.toInt());
}

void WindDocCameraCFG::loadBinding(const Binding& binding)
{
    if (binding.box != nullptr)
        LoadFieldFromIniData(binding.box, binding.section, binding.key, binding.defaultValue, false);
    else
        LoadFieldFromIniData(binding.field, binding.section, binding.key, binding.defaultValue);
}

// Stores no default by itself. Codes must match exactly, so " 1" is unknown and leads to the
// fallback row. Setting the index makes the popup's handler run, and that handler decides whether
// anything is stored.
void WindDocCameraCFG::loadCodePopup(const CodePopup& popup)
{
    const QString value = LoadStringFromIniData(popup.section, popup.key);
    QString row = popup.fallbackRow;
    for (const auto& [rowText, code] : popup.rowsAndCodes)
        if (value == code)
            row = rowText;
    // A highlight code the popup does not know leaves it, and the set, as they are.
    if (row.isEmpty())
        return;
    ControlValues::setCurrentIndex(popup.popup, KestinUIFunctions::IndexOfPopupRow(popup.popup, row, false, false));
}

void WindDocCameraCFG::LoadConfigToFields()
{
    for (const Binding& binding : std::as_const(m_bindings))
        loadBinding(binding);
    for (int page : {kCharacter, kExploration, kStrategy})
        loadCodePopup(m_cameraModes.at(page));
    // A missing or unknown value selects Strategy Mode. During an import the value comes from
    // ImportCFG alone, so imported files without this key also lead to Strategy Mode, which the
    // handler then stores.
    const QString clientMode = LoadStringFromIniData(kGame, QStringLiteral("Client Mode"));
    QString clientRow = QStringLiteral("Strategy Mode");
    if (clientMode == u"0")
        clientRow = QStringLiteral("Character Mode");
    else if (clientMode == u"2")
        clientRow = QStringLiteral("Exploration Mode");
    ControlValues::setCurrentIndex(
        ui->PopupMenuClientMode, KestinUIFunctions::IndexOfPopupRow(ui->PopupMenuClientMode, clientRow, false, false));
    for (const CodePopup& popup : std::as_const(m_clickActions))
        loadCodePopup(popup);
    for (const CodePopup& popup : std::as_const(m_highlights))
        loadCodePopup(popup);
    // Has to stay last: the loaders above prefer ImportCFG while it exists, so an earlier reset
    // would fill the remaining controls from BaseCFG, and a missing one would make later loads
    // read old imported values.
    ImportCFG.reset();
}

void WindDocCameraCFG::BevelImportSettings_Action()
{
    // Takes the focus from a field still being edited, so its text is stored before runImport
    // remembers the edited mark and refills the controls.
    setFocus();
    // bLoading stays false here, unlike in a load, so the click, highlight and client-mode popups
    // store their imported values too.
    runImport(&WindDocCFG::ImportConfigFromFolder, [this] { LoadConfigToFields(); });
}

void WindDocCameraCFG::BevelSave_Action()
{
    SaveDocument();
}

void WindDocCameraCFG::BevelClose_Action()
{
    SaveDocument();
    close();
}

void WindDocCameraCFG::BevelCancel_Action()
{
    // Cleared before closing so that the window closes as an unedited document; the changes held
    // in BaseCFG go away with it, unwritten.
    SetDocumentEdited(false);
    close();
}

// Answers true on failure, the opposite of openBaseCFG, hence the negated test. After a failure
// the controls are not refilled.
bool WindDocCameraCFG::Event_LoadDocument(const QString& file)
{
    if (!openBaseCFG(file))
        return true;
    // Puts the flag back on leaving the scope, also when a loader throws; a flag left set would
    // keep the guarded popups from storing later edits.
    const QScopedValueRollback loading(bLoading, true);
    LoadConfigToFields();
    return false;
}

bool WindDocCameraCFG::Event_SaveDocument(const QString& file)
{
    // The change handlers have already put the edits into BaseCFG. Both functions answer true for
    // a failed write, so the result passes through unchanged.
    return saveBaseCFG(file);
}

} // namespace wg
