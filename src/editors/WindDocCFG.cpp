#include "editors/WindDocCFG.h"

#include "editors/NumberText.h"
#include "gamesettings/ConfigurationSet.h"
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/gui/ControlValues.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace wg {

namespace {

const QString kLoad = QStringLiteral("WindDocCFG.LoadFieldFromIniData");
const QString kSave = QStringLiteral("WindDocCFG.OnChangeFieldSaveIniData");

bool isOn(const QString& trimmed)
{
    return trimmed == u"1" || trimmed.compare(u"TRUE", Qt::CaseInsensitive) == 0;
}

bool isOff(const QString& trimmed)
{
    return trimmed == u"0" || trimmed.compare(u"FALSE", Qt::CaseInsensitive) == 0;
}

// A folder chooser whose cancel can be told apart from a choice.
std::optional<QString> chooseFolder(const QString& title, const FolderItem& start)
{
    FileDialogRequest request;
    request.title = title;
    request.showHidden = true;  // the game's settings lie under "~/.wine" or "~/.local/share"
    if (!start.isNull() && start.Directory())
        request.startFolder = start.path();
    return Services::dialogs().chooseFolder(request);
}

} // namespace

WindDocCFG::WindDocCFG(QWidget* parent) : DocumentWindow(parent) {}

WindDocCFG::~WindDocCFG() = default;

INI& WindDocCFG::base()
{
    if (!BaseCFG)
        throw NilObjectException(QStringLiteral("The settings document has no values loaded."));
    return *BaseCFG;
}

QString WindDocCFG::baseValue(const QString& section, const QString& key)
{
    return base().Value(section, key).value_or(QString());
}

QString WindDocCFG::sourceValue(const QString& section, const QString& key)
{
    INI& source = ImportCFG ? *ImportCFG : base();
    return source.Value(section, key).value_or(QString());
}

void WindDocCFG::storeDefault(const QString& section, const QString& key, const QString& value)
{
    // An import that lacks the key puts the default over the document's own
    // value: that is an edit the user must be able to save (or be asked about).
    if (baseValue(section, key) != value)
        SetDocumentEdited(true);
    base().Value(section, key, value);
}

void WindDocCFG::LoadFieldFromIniData(QLineEdit* field, const QString& section, const QString& key,
                                      const QString& defaultValue)
{
    cascading(kLoad, [&] {
        QString value = sourceValue(section, key);
        base().setFieldLimit(section, key);
        if (value.isEmpty() && !defaultValue.isEmpty()) {
            value = defaultValue;
            storeDefault(section, key, value);
        }
        ControlValues::setText(field, value);
        if (baseValue(section, key) != field->text())
            SetDocumentEdited(true);
    });
}

void WindDocCFG::OnChangeFieldSaveIniData(QLineEdit* field, const QString& section, const QString& key,
                                          const QString& format)
{
    cascading(kSave, [&] { OnChangeFieldSaveIniData(field->text(), section, key, format); });
}

void WindDocCFG::OnChangeFieldSaveIniData(QCheckBox* box, const QString& section, const QString& key, bool inverted)
{
    cascading(kSave, [&] {
        QString value;
        switch (box->checkState()) {
        case Qt::Checked:
            value = inverted ? QStringLiteral("0") : QStringLiteral("1");
            break;
        case Qt::Unchecked:
            value = inverted ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case Qt::PartiallyChecked:
            break;
        }
        // A user's click out of the mixed state lands in a plain on/off box.
        if (box->checkState() != Qt::PartiallyChecked && box->isTristate())
            box->setTristate(false);
        OnChangeFieldSaveIniData(value, section, key, QString());
    });
}

void WindDocCFG::LoadFieldFromIniData(QCheckBox* box, const QString& section, const QString& key,
                                      const QString& defaultValue, bool inverted)
{
    cascading(kLoad, [&] {
        QString value = sourceValue(section, key);
        base().setFieldLimit(section, key);
        if (value.isEmpty() && !defaultValue.isEmpty()) {
            value = defaultValue;
            storeDefault(section, key, value);
        }
        const QString trimmed = value.trimmed();
        Qt::CheckState state = Qt::PartiallyChecked;
        QString canonical;
        if (isOn(trimmed)) {
            state = inverted ? Qt::Unchecked : Qt::Checked;
            canonical = QStringLiteral("1");
        } else if (isOff(trimmed)) {
            state = inverted ? Qt::Checked : Qt::Unchecked;
            canonical = QStringLiteral("0");
        }
        // The stored text is compared as the box would store it: "TRUE" or a
        // padded "1" shows the right state and still counts as an edit.
        const QString stored = baseValue(section, key);
        ControlValues::setCheckState(box, state);
        if (stored != canonical)
            SetDocumentEdited(true);
    });
}

void WindDocCFG::OnChangeFieldSaveIniData(const QString& value, const QString& section, const QString& key,
                                          const QString& format)
{
    cascading(kSave, [&] {
        INI& ini = base();
        // Exact comparison: a change of letter case alone is an edit too.
        const std::optional<QString> stored = ini.Value(section, key);
        if (stored.value_or(QString()) == value)
            return;
        SetDocumentEdited(true);
        const QString text = format.isEmpty() ? value : NumberText::Format(NumberText::Val(value), format);
        ini.Value(section, key, text);
        ini.setFieldLimit(section, key);
    });
}

QString WindDocCFG::LoadStringFromIniData(const QString& section, const QString& key)
{
    return cascading(QStringLiteral("WindDocCFG.LoadStringFromIniData"), [&] {
        base().setFieldLimit(section, key);
        return sourceValue(section, key);
    });
}

bool WindDocCFG::ReadCFG(const FolderItem& file, const QString& name)
{
    return cascading(QStringLiteral("WindDocCFG.ReadCFG"), [&] {
        INI source;
        if (!ImportCFG)
            ImportCFG = std::make_unique<INI>();
        if (file.isNull() || !source.Open(file, false))
            return false;
        bool copied = false;
        const QStringList sections = source.CatGetKeys(QString());
        for (const QString& section : sections) {
            const INI::Section* keys = source.CatGetDictionary(section);
            if (keys == nullptr)
                continue;
            // Copied first: the yield below may run other code.
            const INI::Section values = *keys;
            const QString target = section.isEmpty() && !name.isEmpty() ? name : section;
            for (qsizetype i = 0; i < values.size(); ++i) {
                ImportCFG->Value(target, values.keyAt(i), values.valueAt(i));
                copied = true;
                EventYield::yieldNow();
            }
        }
        return copied;
    });
}

void WindDocCFG::readGuarded(const FolderItem& folder, const QString& fileName, const QString& name)
{
    try {
        if (ReadCFG(folder.Child(fileName), name))
            bChangedini = true;
    } catch (const RuntimeException&) {
        // One unreadable file does not stop the import.
    }
}

void WindDocCFG::ImportConfigFromFolder()
{
    cascading(QStringLiteral("WindDocCFG.ImportConfigFromFolder"), [&] {
        bChangedini = false;
        const std::optional<QString> chosen =
            chooseFolder(QStringLiteral("Select Folder Containing NWN2 Game Configuration Files"),
                         NeverwinterFunctions::GetNWN2DefaultPlayerFolder());
        m_importCancelled = !chosen.has_value();
        if (!chosen)
            return;
        const FolderItem folder(*chosen);
        readGuarded(folder, QStringLiteral("nwn2.ini"), QString());
        readGuarded(folder, QStringLiteral("nwn2player.ini"), QString());
    });
}

void WindDocCFG::ImportNWNxConfigFromFolder()
{
    cascading(QStringLiteral("WindDocCFG.ImportNWNxConfigFromFolder"), [&] {
        bChangedini = false;
        const std::optional<QString> chosen =
            chooseFolder(QStringLiteral("Select Folder Containing NWNX 4 Configuration Files"),
                         NeverwinterFunctions::GetWyrmgateNWNX4Dir(false));
        m_importCancelled = !chosen.has_value();
        if (!chosen)
            return;
        const FolderItem folder(*chosen);
        try {
            if (ReadCFG(folder.Child(QStringLiteral("nwnx.ini")), QStringLiteral("nwnx.ini"))) {
                bChangedini = true;
                // "nwn2 = path": the value keeps the blank after "=", which is no part of the path.
                const QString nwn2 =
                    ImportCFG->Value(QStringLiteral("nwnx.ini"), QStringLiteral("nwn2")).value_or(QString()).trimmed();
                // A Windows path (drive letter, backslashes) resolves to
                // nothing here, and the default player folder is read instead.
                FolderItem gameFolder = KestinUtilities::StringToFolderItem(nwn2, true);
                if (gameFolder.isNull() || !gameFolder.Directory())
                    gameFolder = NeverwinterFunctions::GetNWN2DefaultPlayerFolder();
                if (!gameFolder.isNull() && gameFolder.Directory()) {
                    readGuarded(gameFolder, QStringLiteral("nwn2.ini"), QString());
                    readGuarded(gameFolder, QStringLiteral("nwn2player.ini"), QString());
                }
            }
        } catch (const RuntimeException&) {
            // As for each file below: the import goes on.
        }
        for (const char* plugin : {"xp_fix.ini", "xp_profiler.ini", "xp_craft.ini", "xp_system.ini", "xp_sqlite.ini",
                                   "xp_mysql.ini", "AuroraServerNWScript.ini", "xp_bugfixl.ini", "xp_pickpocket.ini"}) {
            const QString fileName = QString::fromLatin1(plugin);
            readGuarded(folder, fileName, fileName);
        }
    });
}

void WindDocCFG::Open()
{
    if (!file().isEmpty() || BaseCFG)
        return;
    BaseCFG = std::make_unique<INI>();
    {
        const QScopedValueRollback loading(bLoading, true);
        LoadConfigToFields();
    }
    UpdateChangeCount(0);
}

bool WindDocCFG::openBaseCFG(const QString& file)
{
    // Read whole before it replaces the settings shown, so a revert whose read
    // fails leaves the user's edits.
    auto settings = std::make_unique<INI>();
    if (!settings->Open(FolderItem(file), false)) {
        // Every open that gives no settings says why (gone, a folder, a pipe,
        // refused, failed part-way); the settings shown stay.
        Services::dialogs().fileFailureBox(
            file, settings->readError().isEmpty() ? FileRead::unreadableMessage(file, QStringLiteral("it gave no settings"))
                                                  : settings->readError());
        return false;
    }
    BaseCFG = std::move(settings);
    return true;
}

QString WindDocCFG::saveFileFor(const QString& file)
{
    const QFileInfo info(file);
    const std::optional<ConfigurationSet::Kind> kind = ConfigurationSet::kindOfFile(info.fileName());
    if (!kind)
        return file;
    const QList<FolderItem> folders = ConfigurationSet::folders(*kind);
    // Only the shipped folder (the second) is redirected; the user's own, or
    // a set anywhere else, is saved where it is.
    if (folders.size() < 2 || QDir::cleanPath(info.path()) != QDir::cleanPath(folders.at(1).path()))
        return file;
    const QString own = QDir::cleanPath(folders.first().path());
    QDir().mkpath(own);
    return own + u'/' + info.fileName();
}

bool WindDocCFG::saveBaseCFG(const QString& file)
{
    bool written = false;
    if (BaseCFG) {
        const FolderItem target(file);
        try {
            // Save As and Save To write the chosen file only; the opened one keeps its content.
            written = BaseCFG->file() == target ? BaseCFG->Save(false) : BaseCFG->SaveTo(target);
        } catch (const UnsupportedFormatException& e) {
            // A typed character the file's code page lacks: the file stays as it was.
            Services::dialogs().fileFailureBox(file, e.Message);
            return true;
        }
    }
    // The privileged write has shown its own outcome; the document stays edited.
    if (!written && !(BaseCFG && BaseCFG->handedToPrivilegedWrite())) {
        const QString reason = BaseCFG ? BaseCFG->saveError() : QString();
        Services::dialogs().failureBox(QStringLiteral("The file \"") + QFileInfo(file).fileName() +
                                       QStringLiteral("\" could not be saved") +
                                       (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
    }
    return !written;
}

void WindDocCFG::runImport(void (WindDocCFG::*import)(), const std::function<void()>& refill,
                           const std::function<void()>& afterRefill)
{
    // The focus leaves the controls first, so a field still being typed in
    // is checked and stored before the import refills it.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    const bool wasEdited = GetDocumentEdited();
    SetDocumentEdited(false);
    ImportCFG.reset();
    (this->*import)();
    if (m_importCancelled) {
        ImportCFG.reset();
        SetDocumentEdited(wasEdited);
        return;
    }
    refill();
    ImportCFG.reset();
    if (afterRefill)
        afterRefill();
    if (bChangedini && GetDocumentEdited())
        Services::dialogs().messageBox(QStringLiteral("Successfully Imported Settings, Make Sure You Save Document"));
    else if (wasEdited)
        SetDocumentEdited(true);
}

} // namespace wg
