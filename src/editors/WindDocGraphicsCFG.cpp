/*
 * Edits a graphics configuration through tables whose rows tie a control to a section and key; the
 * sound popup alone is handled outside them. The constructor fills the tables before
 * connectHandlers walks them, since rows added later would get no handler. Loading opens BaseCFG
 * and then fills the controls with bLoading raised. Edits travel the other way at once, through
 * OnChangeFieldSaveIniData, so Event_SaveDocument gathers nothing from the controls. An import
 * refills them through the same LoadConfigToFields.
 */
#include "editors/WindDocGraphicsCFG.h"

#include "ui_WindDocGraphicsCFG.h"

#include "foundation_gui/KestinUIFunctions.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/ControlValues.h"

#include <QScopedValueRollback>

namespace wg {

namespace {
const QString kGame = QStringLiteral("Game Options");
const QString kDisplay = QStringLiteral("Display Options");
const QString kVideo = QStringLiteral("Video Options");
const QString kGraphics = QStringLiteral("Graphics Options");
const QString kSoundSection = QStringLiteral("Character Mode Options");
const QString kSoundKey = QStringLiteral("3D Provider");
} // namespace

WindDocGraphicsCFG::WindDocGraphicsCFG(QWidget* parent)
    : WindDocCFG(parent), ui(std::make_unique<Ui::WindDocGraphicsCFG>())
{
    ui->setupUi(this);
    // Read after setupUi, so the fixed size is the one the form was laid out with.
    setFixedSize(size());
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    // In fill order.
    m_boxes = {
        {ui->CBShowWeaponTrail, kGame, QStringLiteral("Show Weapon Trail"), one},
        {ui->CBAllowPartyLights, kGame, QStringLiteral("AllowPartyLights"), one},
        {ui->CBTexturePack, kDisplay, QStringLiteral("TexturePack"), zero},
        {ui->CBSafeMovie, kDisplay, QStringLiteral("SafeMovie"), zero},
        {ui->CBEnableHardwareMouse, kVideo, QStringLiteral("Enable HardwareMouse"), one},
        {ui->CBEnableVSync, kVideo, QStringLiteral("Enable VSync"), zero},
        {ui->CBEnableTruform, kVideo, QStringLiteral("Enable Truform"), zero},
        {ui->CBEnableAnisotropicFiltering, kVideo, QStringLiteral("Enable AnisotropicFiltering"), zero},
        {ui->CBWaterReflections, kGraphics, QStringLiteral("WaterReflections"), zero},
        {ui->CBUseHDRIfAvailable, kGraphics, QStringLiteral("UseHDRIfAvailable"), one},
        {ui->CBShadows, kGraphics, QStringLiteral("Shadows"), one},
        {ui->CBEnvironmentShadows, kGraphics, QStringLiteral("EnvironmentShadows"), one},
        {ui->CBPointLightShadows, kGraphics, QStringLiteral("PointLightShadows"), one},
        {ui->CBCharacterDropShadows, kGraphics, QStringLiteral("CharacterDropShadows"), one},
        {ui->CBUseHardwareShadowMapsIfAvailable, kGraphics, QStringLiteral("UseHardwareShadowMapsIfAvailable"), one},
        {ui->CBNormalMappedTerrain, kGraphics, QStringLiteral("NormalMappedTerrain"), one},
        {ui->CBEnableGrass, kGraphics, QStringLiteral("EnableGrass"), one},
    };
    m_fields = {
        {ui->fieldWidth, kDisplay, QStringLiteral("Width"), QStringLiteral("1280")},
        {ui->fieldHeight, kDisplay, QStringLiteral("Height"), QStringLiteral("1024")},
        {ui->fieldRefreshRate, kDisplay, QStringLiteral("RefreshRate"), QStringLiteral("60")},
    };
    const QString size4096 = QStringLiteral("4096");
    // Where pairs are given, the first text is the row shown and the second the code stored, so
    // the row Full stands for 2. The three shadow-map popups have no pairs and use the row's text
    // as the code. The last value names a row, not a code.
    m_popups = {
        {ui->PopupMenuViolence,
         kGame,
         QStringLiteral("Memory Access"),
         {{QStringLiteral("Off"), zero}, {QStringLiteral("Low"), one}, {QStringLiteral("Full"), QStringLiteral("2")}},
         QStringLiteral("Low")},
        {ui->PopupMenuMultiSampleType,
         kGraphics,
         QStringLiteral("MultiSampleType"),
         {{QStringLiteral("0x"), zero},
          {QStringLiteral("2x"), QStringLiteral("2")},
          {QStringLiteral("4x"), QStringLiteral("4")},
          {QStringLiteral("6x"), QStringLiteral("6")}},
         QStringLiteral("2x")},
        {ui->PopupMenuHiRezShadowMapSize, kGraphics, QStringLiteral("HiRezShadowMapSize"), {}, size4096},
        {ui->PopupMenuLowRezShadowMapSize, kGraphics, QStringLiteral("LowRezShadowMapSize"), {}, size4096},
        {ui->PopupMenuCharacterAndPointLightShadowMapSize,
         kGraphics,
         QStringLiteral("CharacterAndPointLightShadowMapSize"),
         {},
         size4096},
    };
    SaveButton = ui->BevelSave; // its Open event: enabled exactly while edited
    connectHandlers();
}

WindDocGraphicsCFG::~WindDocGraphicsCFG()
{
    // Hidden while the controls and handlers still exist: a field losing the
    // focus stores its value, which must not reach a half-destroyed window.
    hide();
}

void WindDocGraphicsCFG::connectHandlers()
{
    // The plain store handlers of boxes, fields and code popups are rows of
    // the binding tables; handlers with logic of their own are members.
    for (const BoxBinding& b : m_boxes)
        connectHandler(b.box, &QCheckBox::stateChanged, this, [b](WindDocGraphicsCFG* self) {
            self->OnChangeFieldSaveIniData(b.box, b.section, b.key, false);
        });
    for (const FieldBinding& f : m_fields)
        connectHandler(f.field, &QLineEdit::textChanged, this, [f](WindDocGraphicsCFG* self) {
            self->OnChangeFieldSaveIniData(f.field, f.section, f.key, QString());
        });
    // Qt raises currentIndexChanged only when the index really changes. With an unlisted
    // MultiSampleType of 8 shown as 2x, picking 2x again therefore stores nothing; another row
    // must be picked first.
    for (const CodePopup& p : m_popups)
        connectHandler(p.popup, &QComboBox::currentIndexChanged, this,
                       [p](WindDocGraphicsCFG* self) { self->storeCodePopup(p); });
    connectHandler(ui->PopupMenuSoundProvider, &QComboBox::currentIndexChanged, this,
                   &WindDocGraphicsCFG::PopupMenuSoundProvider_Change);
    connectHandler(ui->BevelImportSettings, &QPushButton::clicked, this,
                   &WindDocGraphicsCFG::BevelImportSettings_Action);
    connectHandler(ui->BevelSave, &QPushButton::clicked, this, &WindDocGraphicsCFG::BevelSave_Action);
    connectHandler(ui->BevelClose, &QPushButton::clicked, this, &WindDocGraphicsCFG::BevelClose_Action);
    connectHandler(ui->BevelCancel, &QPushButton::clicked, this, &WindDocGraphicsCFG::BevelCancel_Action);
}

// Looks the shown row up in the code pairs, ignoring case, and hands the matching code on for
// storing. A row without a pair is stored as its own text, which is how popups with an empty list
// work: 4x gives 4, while a shadow-map row 4096 gives 4096.
void WindDocGraphicsCFG::storeCodePopup(const CodePopup& binding)
{
    // Event_LoadDocument raises the flag while it fills the controls. Without this test, showing
    // the fallback row 2x for a stored 8 could write 2 over it.
    if (bLoading)
        return;
    const QString row = binding.popup->currentText();
    QString code = row;
    for (const auto& [rowText, rowCode] : binding.rowsAndCodes) {
        if (row.compare(rowText, Qt::CaseInsensitive) == 0) {
            code = rowCode;
            break;
        }
    }
    OnChangeFieldSaveIniData(code, binding.section, binding.key, QString());
}

void WindDocGraphicsCFG::LoadConfigToFields()
{
    for (const BoxBinding& b : std::as_const(m_boxes))
        LoadFieldFromIniData(b.box, b.section, b.key, b.defaultValue, false);
    for (const FieldBinding& f : std::as_const(m_fields))
        LoadFieldFromIniData(f.field, f.section, f.key, f.defaultValue);
    // This popup has no code pairs and no fallback row: the stored text itself is looked up among
    // the rows.
    const QString provider = LoadStringFromIniData(kSoundSection, kSoundKey);
    ControlValues::setCurrentIndex(ui->PopupMenuSoundProvider, KestinUIFunctions::IndexOfPopupRow(
                                                                   ui->PopupMenuSoundProvider, provider, true, true));
    for (const CodePopup& p : std::as_const(m_popups)) {
        const QString value = LoadStringFromIniData(p.section, p.key);
        // The fallback stands unless a match below replaces it. For MultiSampleType a stored 4
        // selects 4x, while 8 or an empty value leaves 2x.
        QString row = p.fallbackRow;
        if (p.rowsAndCodes.isEmpty()) {
            for (int i = 0; i < p.popup->count(); ++i)
                if (value.compare(p.popup->itemText(i), Qt::CaseInsensitive) == 0 && !value.isEmpty())
                    row = p.popup->itemText(i);
        } else {
            for (const auto& [rowText, rowCode] : p.rowsAndCodes)
                if (value.compare(rowCode, Qt::CaseInsensitive) == 0 && !value.isEmpty())
                    row = rowText;
        }
        ControlValues::setCurrentIndex(p.popup, KestinUIFunctions::IndexOfPopupRow(p.popup, row, false, false));
    }
    // Comes last because the loads above read ImportCFG while it is there; dropped earlier, the
    // remaining controls would show BaseCFG's values.
    ImportCFG.reset();
}

void WindDocGraphicsCFG::PopupMenuSoundProvider_Change()
{
    if (bLoading)
        return;
    OnChangeFieldSaveIniData(ui->PopupMenuSoundProvider->currentText(), kSoundSection, kSoundKey, QString());
}

void WindDocGraphicsCFG::BevelImportSettings_Action()
{
    // Takes the focus from a text field, which stores its value on losing it, so a pending entry
    // is in place before the import starts.
    setFocus();
    runImport(&WindDocCFG::ImportConfigFromFolder, [this] { LoadConfigToFields(); });
}

void WindDocGraphicsCFG::BevelSave_Action()
{
    SaveDocument();
}

void WindDocGraphicsCFG::BevelClose_Action()
{
    SaveDocument();
    close();
}

void WindDocGraphicsCFG::BevelCancel_Action()
{
    // Cleared before close(), so the window closes as an unedited document. The changes live only
    // in BaseCFG and are not written.
    SetDocumentEdited(false);
    close();
}

// Returns true when the load failed and false when it succeeded; the early return passes a failed
// open on with the controls untouched.
bool WindDocGraphicsCFG::Event_LoadDocument(const QString& file)
{
    if (!openBaseCFG(file))
        return true;
    // The rollback gives bLoading its earlier value on every way out of this function, an
    // exception included.
    const QScopedValueRollback loading(bLoading, true);
    LoadConfigToFields();
    return false;
}

bool WindDocGraphicsCFG::Event_SaveDocument(const QString& file)
{
    return saveBaseCFG(file);
}

} // namespace wg
