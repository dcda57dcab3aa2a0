#include "editors/WindDocServerCFG.h"

#include "ui_WindDocServerCFG.h"

#include "editors/ServerCFGBindings.h"
#include "editors/TextDocumentWindow.h"
#include "documents/WindFindReplace.h"
#include "foundation/KestinFileAccessors.h"
#include "foundation/KestinUtilities.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/ControlValues.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/SpellCheckHighlighter.h"

#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextDocument>

namespace wg {

namespace {

using ServerCFGBindings::kMySQL;
using ServerCFGBindings::kNWNX;
using ServerCFGBindings::kSQLite;

const ServerCFGBinding& row(QStringView control)
{
    const ServerCFGBinding* found = ServerCFGBindings::find(control);
    Q_ASSERT(found != nullptr);
    return *found;
}

// Sets carry server passwords. A file made owner-only before it is written
// keeps that mode through the atomic replace, so the new content is never
// open to others, not even for a moment. True when `file` did not exist and
// an empty one was created for the purpose.
bool restrictToOwner(const QString& file)
{
    constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (QFileInfo::exists(file)) {
        (void)QFile::setPermissions(file, kOwnerOnly);
        return false;
    }
    QFile created(file);
    return created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
}

} // namespace

WindDocServerCFG::WindDocServerCFG(QWidget* parent) : WindDocCFG(parent), ui(std::make_unique<Ui::WindDocServerCFG>())
{
    ui->setupUi(this);
    // The content area is 755 x 624 and cannot be resized; the window is that
    // plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->TabPanel1->setCurrentIndex(0);
    enableSpellChecking(ui->FldText);
    // The save button is enabled exactly while the document is edited.
    SaveButton = ui->BevelSave;
    connectHandlers();
}

WindDocServerCFG::~WindDocServerCFG()
{
    // The controls outlive this part of the window while the base destroys
    // them; none of their signals may reach a handler from now on.
    hide();
    for (QWidget* control : findChildren<QWidget*>())
        disconnect(control, nullptr, this, nullptr);
}

QLineEdit* WindDocServerCFG::fieldOf(const ServerCFGBinding& binding) const
{
    return findChild<QLineEdit*>(binding.control.toString());
}

QCheckBox* WindDocServerCFG::boxOf(const ServerCFGBinding& binding) const
{
    return findChild<QCheckBox*>(binding.control.toString());
}

void WindDocServerCFG::connectHandlers()
{
    // The plain "store this key" handlers (fieldServerName_TextChange,
    // CBMPEnabled_Action...) are the rows of the binding table; the two rows
    // that do more have handlers of their own.
    for (const ServerCFGBinding& binding : ServerCFGBindings::all()) {
        if (binding.control == u"fieldGamePort") {
            connectHandler(ui->fieldGamePort, &QLineEdit::textChanged, this, &WindDocServerCFG::fieldGamePort_TextChange);
        } else if (binding.control == u"CBDisableAutoSave") {
            connectHandler(ui->CBDisableAutoSave, &QCheckBox::stateChanged, this,
                           &WindDocServerCFG::CBDisableAutoSave_Action);
        } else if (binding.kind == ServerCFGBinding::Kind::Text) {
            connectHandler(fieldOf(binding), &QLineEdit::textChanged, this,
                           [&binding](WindDocServerCFG* self) { self->storeBinding(binding); });
        } else {
            connectHandler(boxOf(binding), &QCheckBox::stateChanged, this,
                           [&binding](WindDocServerCFG* self) { self->storeBinding(binding); });
        }
    }
    connectHandler(ui->PopupMenuDatabase, &QComboBox::currentIndexChanged, this,
                   &WindDocServerCFG::PopupMenuDatabase_Change);
    connectHandler(ui->PopupMenuLoglevel, &QComboBox::currentIndexChanged, this,
                   &WindDocServerCFG::PopupMenuLoglevel_Change);
    connectHandler(ui->Btnsqlitefile, &QPushButton::clicked, this, &WindDocServerCFG::Btnsqlitefile_Action);
    connectHandler(ui->FldText, &QPlainTextEdit::textChanged, this, &WindDocServerCFG::FldText_TextChange);
    connectHandler(ui->BevelSave, &QPushButton::clicked, this, &WindDocServerCFG::BevelSave_Action);
    connectHandler(ui->BevelClose, &QPushButton::clicked, this, &WindDocServerCFG::BevelClose_Action);
    connectHandler(ui->BevelCancel, &QPushButton::clicked, this, &WindDocServerCFG::BevelCancel_Action);
    connectHandler(ui->BevelImportSettings, &QPushButton::clicked, this,
                   &WindDocServerCFG::BevelImportSettings_Action);
    // The path buttons beside "restartCmd", "nwn2temp", "crashDumpDir" and
    // "logPacketDir" and the popups bound to no key have no handler: they
    // change nothing in the set.
    MenuDispatch::bind(this, QStringLiteral("EditFind"), [this] { _EditFind_Action(); });
    MenuDispatch::bind(this, QStringLiteral("EditFindAgain"), [this] { _EditFindAgain_Action(); });
}

void WindDocServerCFG::storeBinding(const ServerCFGBinding& binding)
{
    const QString section = binding.section.toString();
    const QString key = binding.key.toString();
    if (binding.kind == ServerCFGBinding::Kind::Text)
        OnChangeFieldSaveIniData(fieldOf(binding), section, key, QString());
    else
        OnChangeFieldSaveIniData(boxOf(binding), section, key, binding.inverted);
}

void WindDocServerCFG::loadBinding(const ServerCFGBinding& binding)
{
    const QString section = binding.section.toString();
    const QString key = binding.key.toString();
    const QString fallback = binding.defaultValue.toString();
    if (binding.kind == ServerCFGBinding::Kind::Text)
        LoadFieldFromIniData(fieldOf(binding), section, key, fallback);
    else
        LoadFieldFromIniData(boxOf(binding), section, key, fallback, binding.inverted);
}

void WindDocServerCFG::LoadConfigToFields()
{
    // The imported values serve this one refill, also when it fails.
    const auto dropImport = qScopeGuard([this] { ImportCFG.reset(); });
    // Setting each control runs its handler, which stores what the control
    // now shows: an imported value or a default reaches the set that way, and
    // the port field's handler keeps "gamespyPort" equal to the game port.
    for (const ServerCFGBinding& binding : ServerCFGBindings::all())
        loadBinding(binding);

    const QString mySQLClass = LoadStringFromIniData(kMySQL.toString(), QStringLiteral("class"));
    const QString sqliteClass = LoadStringFromIniData(kSQLite.toString(), QStringLiteral("class"));
    const QString choice = ServerCFGBindings::databaseChoice(mySQLClass, sqliteClass);
    // Selecting runs the display rule even when the row stays the same, so
    // the rows shown and both class keys always match the choice.
    ControlValues::setCurrentIndex(ui->PopupMenuDatabase,
                                   KestinUIFunctions::IndexOfPopupRow(ui->PopupMenuDatabase, choice, false, false));

    const bool mySQL = choice == u"MySQL";
    const QString level = LoadStringFromIniData((mySQL ? kMySQL : kSQLite).toString(), QStringLiteral("loglevel"));
    BaseCFG->setFieldLimit((mySQL ? kSQLite : kMySQL).toString(), QStringLiteral("loglevel"));
    ControlValues::setCurrentIndex(ui->PopupMenuLoglevel,
                                   KestinUIFunctions::IndexOfPopupRow(ui->PopupMenuLoglevel,
                                                                      ServerCFGBindings::logLevelRow(level), false,
                                                                      false));
}

void WindDocServerCFG::UpdateSQLChoiceDisplay()
{
    const QString choice = ui->PopupMenuDatabase->currentText();
    const bool mySQL = choice == u"MySQL";
    const bool sqlite = choice == u"SQLite";
    ui->Labelloglevel->setVisible(mySQL || sqlite);
    ui->PopupMenuLoglevel->setVisible(mySQL || sqlite);
    for (QWidget* control : {static_cast<QWidget*>(ui->fieldserver), static_cast<QWidget*>(ui->Labelserver),
                             static_cast<QWidget*>(ui->fielduser), static_cast<QWidget*>(ui->Labeluser),
                             static_cast<QWidget*>(ui->fieldpassword), static_cast<QWidget*>(ui->Labelpassword),
                             static_cast<QWidget*>(ui->fieldschema), static_cast<QWidget*>(ui->Labelschema),
                             static_cast<QWidget*>(ui->fieldport), static_cast<QWidget*>(ui->Labelport)})
        control->setVisible(mySQL);
    for (QWidget* control : {static_cast<QWidget*>(ui->fieldsqlitefile), static_cast<QWidget*>(ui->Labelsqlitefile),
                             static_cast<QWidget*>(ui->Btnsqlitefile)})
        control->setVisible(sqlite);
    OnChangeFieldSaveIniData(ServerCFGBindings::mySQLClassFor(choice), kMySQL.toString(), QStringLiteral("class"),
                             QString());
    OnChangeFieldSaveIniData(ServerCFGBindings::sqliteClassFor(choice), kSQLite.toString(), QStringLiteral("class"),
                             QString());
}

void WindDocServerCFG::fieldGamePort_TextChange()
{
    storeBinding(row(u"fieldGamePort"));
    // The extender announces the server on the game's own port.
    OnChangeFieldSaveIniData(ui->fieldGamePort, kNWNX.toString(), QStringLiteral("gamespyPort"), QString());
}

void WindDocServerCFG::CBDisableAutoSave_Action()
{
    storeBinding(row(u"CBDisableAutoSave"));
    // Hiding the interval keeps its text and its key.
    const bool enabled = ui->CBDisableAutoSave->checkState() == Qt::Checked;
    ui->fieldAutoSaveInterval->setVisible(enabled);
    ui->LabelAutoSaveInterval->setVisible(enabled);
}

void WindDocServerCFG::PopupMenuDatabase_Change() { UpdateSQLChoiceDisplay(); }

void WindDocServerCFG::PopupMenuLoglevel_Change()
{
    // Both database plug-ins always get the same level, whichever serves.
    const QString level = ServerCFGBindings::logLevelValue(ui->PopupMenuLoglevel->currentText());
    OnChangeFieldSaveIniData(level, kMySQL.toString(), QStringLiteral("loglevel"), QString());
    OnChangeFieldSaveIniData(level, kSQLite.toString(), QStringLiteral("loglevel"), QString());
}

void WindDocServerCFG::Btnsqlitefile_Action()
{
    const QString before = ui->fieldsqlitefile->text();
    const QString chosen = KestinFileAccessors::selectSQLLiteFile(before, QStringLiteral("SQL Lite Data File"),
                                                                  QStringLiteral("Select File to store SQL-Lite Data file"));
    // A cancelled chooser gives the start path back in the stored form; the
    // field keeps its own text then, whatever form that text has.
    if (chosen == KestinUtilities::ConvertRealPathToStoredPath(before))
        return;
    ControlValues::setText(ui->fieldsqlitefile, chosen);
}

void WindDocServerCFG::FldText_TextChange() { UpdateChangeCount(1); }

void WindDocServerCFG::BevelSave_Action() { SaveDocument(); }

void WindDocServerCFG::BevelClose_Action()
{
    SaveDocument();
    // A failed save leaves the document edited, so closing asks first.
    close();
}

void WindDocServerCFG::BevelCancel_Action()
{
    // Abandons every change since the last save, without a question.
    SetDocumentEdited(false);
    close();
}

void WindDocServerCFG::BevelImportSettings_Action()
{
    // Typing in progress ends in its field before the fields are refilled.
    ui->centralwidget->setFocus();
    runImport(&WindDocCFG::ImportNWNxConfigFromFolder, [this] { LoadConfigToFields(); });
}

bool WindDocServerCFG::Event_LoadDocument(const QString& file)
{
    if (!openBaseCFG(file))
        return true;
    const QScopedValueRollback loading(bLoading, true);
    LoadConfigToFields();
    return false;
}

bool WindDocServerCFG::Event_SaveDocument(const QString& file)
{
    const bool created = restrictToOwner(file);
    const bool failed = saveBaseCFG(file);
    if (failed && created)
        (void)QFile::remove(file);  // only the empty file made above
    return failed;
}

void WindDocServerCFG::Event_PrintDocument(QPainter& g, QPrinter& setup)
{
    std::unique_ptr<QTextDocument> document(ui->FldText->document()->clone());
    document->setDefaultFont(ui->FldText->font());
    TextDocumentWindow::printPages(*document, g, setup);
}

void WindDocServerCFG::setContents(const QString& contents)
{
    EditorText::setPlainText(*ui->FldText, TextDocumentWindow::withFieldLineEnds(contents));
    SetDocumentEdited(true);
}

QString WindDocServerCFG::getContents() const { return EditorText::of(*ui->FldText); }

bool WindDocServerCFG::_EditFind_Action()
{
    (void)WindFindReplace::showOn(ui->FldText, ui->FldText->textCursor().selectionStart(), true);
    return false;
}

bool WindDocServerCFG::_EditFindAgain_Action()
{
    // From the end of the selection, so a match still selected is not found twice.
    WindFindReplace::showOn(ui->FldText, ui->FldText->textCursor().selectionEnd(), false)->PerformFind();
    return false;
}

} // namespace wg
