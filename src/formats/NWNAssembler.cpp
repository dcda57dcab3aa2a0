#include "formats/NWNAssembler.h"

#include "formats/Dialogger.h"
#include "formats/UpdateInterpreter.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "platform/DialogService.h"
#include "platform/ProgressBar.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "filesystem/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <sys/stat.h>

namespace wg {

namespace {

// Why the walk could not list `folder`; empty when it can.
QString unlistableFolder(const FolderItem& folder)
{
    if (folder.isNull())
        return QStringLiteral("no folder was named");
    DIR* listing = ::opendir(QFile::encodeName(folder.path()).constData());
    if (!listing) {
        const int error = errno;
        return error == ENOENT ? QStringLiteral("there is no such folder")
             : error == ENOTDIR ? QStringLiteral("it is not a folder")
                                : QString::fromLocal8Bit(std::strerror(error));
    }
    ::closedir(listing);
    return {};
}

const QSet<QString>& passedOverKinds()
{
    static const QSet<QString> kinds{
        QString(),           QStringLiteral("MISSING"), QStringLiteral("HIDDEN"), QStringLiteral("PSD"),
        QStringLiteral("PDF"), QStringLiteral("MOD"),   QStringLiteral("HTML"),   QStringLiteral("HTM"),
        QStringLiteral("JPG"), QStringLiteral("JPEG"),  QStringLiteral("RTF"),    QStringLiteral("ERF"),
        QStringLiteral("LOG"), QStringLiteral("GIF"),   QStringLiteral("XLS"),    QStringLiteral("TXT"),
        QStringLiteral("INI"), QStringLiteral("ZIP"),
    };
    return kinds;
}

const QSet<QString>& serverKinds()
{
    static const QSet<QString> kinds{QStringLiteral("UTP"), QStringLiteral("UTI"), QStringLiteral("UTC"),
                                     QStringLiteral("NSS"), QStringLiteral("NCS"), QStringLiteral("NDB"),
                                     QStringLiteral("UPE")};
    return kinds;
}

const QSet<QString>& filesKinds()
{
    static const QSet<QString> kinds{
        QStringLiteral("DDS"), QStringLiteral("TGA"), QStringLiteral("MDB"), QStringLiteral("SEF"),
        QStringLiteral("GR2"), QStringLiteral("PFX"), QStringLiteral("RES"), QStringLiteral("TFX"),
        QStringLiteral("BBX"), QStringLiteral("XML"), QStringLiteral("BFX"), QStringLiteral("LFX"),
        QStringLiteral("WAV"), QStringLiteral("IFX"),
    };
    return kinds;
}

// The child folder of that name, created when missing; null when the name is
// not one plain component or the folder can't be made, and then `why` says
// why and `error` holds the system's error number, when it gave one.
FolderItem ensureFolder(const FolderItem& parent, const QString& name, QString* why = nullptr, int* error = nullptr)
{
    const auto fail = [&](const QString& reason, int code) {
        if (why)
            *why = reason;
        if (error)
            *error = code;
        return FolderItem();
    };
    const FolderItem child = parent.Child(name);
    if (child.isNull())
        return fail(QStringLiteral("it is no plain file name"), 0);
    if (!child.Directory()) {
        // The parent is there: one level, so the system's own answer is kept.
        if (::mkdir(QFile::encodeName(child.path()).constData(), 0755) != 0 && errno != EEXIST)
            return fail(QString::fromLocal8Bit(std::strerror(errno)), errno);
        if (!child.Directory())
            return fail(QStringLiteral("something that is no folder has that name"), EEXIST);
    }
    return FolderItem(child.path() + u'/');
}

// The program's update-script interpreter behind the assembler's interface.
class InterpreterScripts final : public AssemblerScripts {
public:
    explicit InterpreterScripts(std::function<void()> yield)
    {
        if (yield)
            m_interpreter.setYield(std::move(yield));
    }
    void setAssemblyFolder(const FolderItem& folder) override { m_interpreter.setAssemblyFolder(folder); }
    void setTargetFolder(const FolderItem& folder) override { m_interpreter.setTargetFolder(folder); }
    void setRawScript(const QString& script) override { m_interpreter.setRawScript(script); }
    void setFlag(const QString& name, bool value) override { m_interpreter.setFlag(name, value); }
    void Run(const QString& mode) override { m_interpreter.Run(mode); }
    QStringList Batch2DADictSave() override { return m_interpreter.Batch2DADictSave(); }
    QStringList failures() const override { return m_interpreter.failures(); }
    QStringList notes() const override { return m_interpreter.notes(); }

private:
    UpdateInterpreter m_interpreter;
};

} // namespace

NWNAssembler::NWNAssembler()
    : m_scriptFactory([this] { return std::make_unique<InterpreterScripts>(m_yield); })
{
}
NWNAssembler::~NWNAssembler() = default;

void NWNAssembler::yieldNow() const
{
    if (m_yield)
        m_yield();
}

void NWNAssembler::setCustomTalk(const QString& name)
{
    bUseCustomTlk = !name.isEmpty();
    myCustomTlkName = name;
}

void NWNAssembler::setDevelopmentPhase(const QString& phase)
{
    const QString upper = phase.toUpper();
    myDevPhase = upper == u"BETA" ? QStringLiteral("Beta") : upper == u"ALPHA" ? QStringLiteral("Alpha") : QStringLiteral("Final");
}

qint32 NWNAssembler::refreshInterval(qint32 count)
{
    if (count > 1000)
        return 100;
    if (count > 500)
        return 50;
    if (count > 100)
        return 10;
    if (count > 25)
        return 5;
    return 1;
}

QString NWNAssembler::kindOf(const FolderItem& entry)
{
    if (entry.isNull() || !entry.Exists())
        return QStringLiteral("Missing");
    const QString name = entry.Name();
    if (name.startsWith(u'.') || name.startsWith(u'-') || name.endsWith(u'-'))
        return QStringLiteral("Hidden");
    if (entry.Directory())
        return name.endsWith(u"-Hak", Qt::CaseInsensitive) ? QStringLiteral("Package") : QStringLiteral("Folder");
    return FileUtilities::Extension(name).toUpper();
}

qint32 NWNAssembler::talkEntryNumber(const QString& fileName)
{
    const QStringList fields = fileName.split(u'.');
    if (fields.size() < 2 || fields.at(fields.size() - 2).compare(u"en", Qt::CaseInsensitive) != 0)
        return -1;
    const QString number = KestinUtilities::GetBefore(fileName, QStringLiteral("."));
    if (number.isEmpty())
        return -1;
    bool ok = false;
    const qint32 value = number.trimmed().toInt(&ok);
    // Digits only: no sign, no leading zeros ("0" itself is taken).
    if (!ok || value < 0 || QString::number(value) != number.trimmed())
        return -1;
    return value;
}

void NWNAssembler::AssembleStatus(qint64 current, qint64 total, const QString& message)
{
    if (myProgressBar) {
        myProgressBar->setMaximum(total);
        myProgressBar->setValue(current);
        myProgressBar->setVisible(true);
    }
    if (myTextMessageOutput)
        myTextMessageOutput(message);
}

void NWNAssembler::Assemble()
{
    bTLKCreated = false;
    m_walked.clear();
    m_skipped.clear();
    m_notes.clear();
    m_stopped = false;
    // A source or output folder that cannot be walked is a run that took
    // nothing, never one that is told complete.
    const QString sourceProblem = unlistableFolder(myFolderInput);
    if (!sourceProblem.isEmpty())
        m_skipped << QStringLiteral("The source folder %1 could not be read: %2").arg(myFolderInput.path(), sourceProblem);
    const QString outputProblem = unlistableFolder(myFolderOutput);
    if (!outputProblem.isEmpty())
        m_skipped << QStringLiteral("The output folder %1 could not be used: %2").arg(myFolderOutput.path(), outputProblem);
    AssembleContent(myFolderInput, myFolderOutput, 0);
    if (myProgressBar && myDialogger)
        myDialogger->setProgessBar(myProgressBar);
    if (ScriptObject) {
        try {
            for (const QString& table : ScriptObject->Batch2DADictSave())
                m_skipped << table;
        } catch (RuntimeException& e) {
            m_skipped << e.Message;
        }
    }
    if (bTLKCreated)
        SaveTlkFile();
    if (!m_notes.isEmpty())
        Services::dialogs().messageBox(
            UpdateInterpreter::failureReport(QStringLiteral("The update scripts' SETRESREF texts:"), m_notes));
    if (m_skipped.isEmpty())
        return;
    Services::dialogs().failureBox(
        UpdateInterpreter::failureReport(QStringLiteral("The assembly skipped what it could not take:"), m_skipped));
}

void NWNAssembler::AssembleContent(const FolderItem& source, const FolderItem& output, qint32 depth)
{
    if (source.isNull() || output.isNull() || !source.Directory() || !output.Directory())
        return;
    // Links are followed, but a folder reached a second time is not walked again.
    const QString real = QFileInfo(source.path()).canonicalFilePath();
    if (real.isEmpty() || m_walked.contains(real))
        return;
    m_walked.insert(real);

    const QList<FolderItem> entries = source.Items();
    const auto count = static_cast<qint32>(entries.size());
    const QString processing = QStringLiteral("Processing ") + source.Name();
    AssembleStatus(1, count, processing);
    const qint32 interval = refreshInterval(count);
    for (qint32 i = 1; i <= count && !m_stopped; ++i) {
        if (i % interval == 0)
            AssembleStatus(i, count, processing);
        const FolderItem& entry = entries.at(i - 1);
        // Kinds compare ignoring case: a file "x.folder" meets the folder kind
        // and, having no entries, adds nothing.
        const QString kind = kindOf(entry).toUpper();
        if (kind == u"MISSING") {
            // What the listing gave yet cannot be reached is told, never
            // passed over in silence.
            if (isUnreadableName(entry.path()))
                m_skipped << QStringLiteral("\"%1\" was left out: %2").arg(entry.Name(), unreadableNameReason());
            else if (QFileInfo(entry.path()).isSymLink())
                m_skipped << QStringLiteral("\"%1\" was left out: it is a link to nothing").arg(entry.Name());
        } else if (passedOverKinds().contains(kind)) {
            // passed over, with everything inside
        } else if (kind == u"FOLDER") {
            AssembleContent(entry, output, depth + 1);
        } else if (kind == u"PACKAGE") {
            if (!entry.Directory())
                continue;
            const QString name = KestinUtilities::GetBeforeLast(entry.Name(), QStringLiteral("-"), false, false);
            QString why;
            int error = 0;
            const FolderItem packageOutput = ensureFolder(output, name, &why, &error);
            if (!packageOutput.isNull())
                AssembleContent(entry, packageOutput, depth + 1);
            else
                folderNotMade(entry, name, output, why, error);
        } else if (kind == u"2DA") {
            copyToGroup(entry, myFolderOutput, QStringLiteral("2DA"), true);
        } else if (kind == u"UPD") {
            runScript(entry);
        } else if (kind == u"UPT") {
            takeTalkEntry(entry);
        } else if (kind == u"TLK") {
            mergeTalkTable(entry);
        } else if (serverKinds().contains(kind)) {
            copyToGroup(entry, output, QStringLiteral("Server"), true);
        } else if (filesKinds().contains(kind)) {
            copyToGroup(entry, output, QStringLiteral("Files"), true);
        } else {
            copyToGroup(entry, output, QStringLiteral("Other"), false);
        }
        yieldNow();
    }
    // The listing passes over names that are no text; they are told as left
    // out, but for those a hidden name would pass over anyway.
    if (m_stopped)
        return;
    for (const QString& name : unreadableNamesIn(source.path())) {
        if (!name.startsWith(u'.') && !name.startsWith(u'-') && !name.endsWith(u'-'))
            m_skipped << QStringLiteral("\"%1\" was left out: %2").arg(name, unreadableNameReason());
    }
}

void NWNAssembler::copyToGroup(const FolderItem& file, const FolderItem& output, const QString& group,
                               bool removeHiddenTwin)
{
    QString why;
    int error = 0;
    const FolderItem groupFolder = ensureFolder(output, group, &why, &error);
    if (groupFolder.isNull()) {
        folderNotMade(file, group, output, why, error);
        return;
    }
    // The walk follows links: a linked file is taken as the file it names.
    const FileCopy::Result copied = FileCopy::copyInto(file, groupFolder, FileCopy::TopLink::FollowedToAFile);
    m_skipped << copied.failures;
    if (copied.diskFull()) {
        stopOnFullDisk(file);
        return;
    }
    if (copied && removeHiddenTwin)
        FileUtilities::DeleteHiddenVersionOfFile(groupFolder.Child(file.Name()));
}

void NWNAssembler::stopOnFullDisk(const FolderItem& file)
{
    // Every later copy onto that disk would fail the same way.
    m_stopped = true;
    m_skipped << QStringLiteral("The output folder's disk takes no more: the assembly stopped there, and nothing "
                                "after \"%1\" was taken.")
                     .arg(file.Name());
}

void NWNAssembler::takenFilesBelow(const FolderItem& folder, const QString& below, qint32 depth, qsizetype limit,
                                   QSet<QString>& walked, QStringList& names)
{
    if (names.size() > limit || depth > 64)
        return;
    const QString real = QFileInfo(folder.path()).canonicalFilePath();
    if (real.isEmpty() || walked.contains(real))
        return;
    walked.insert(real);
    for (const FolderItem& entry : folder.Items()) {
        if (names.size() > limit)
            return;
        const QString kind = kindOf(entry).toUpper();
        if (passedOverKinds().contains(kind))
            continue;
        if (kind == u"FOLDER" || kind == u"PACKAGE") {
            takenFilesBelow(entry, below + entry.Name() + u'/', depth + 1, limit, walked, names);
            continue;
        }
        // Tables go to the output's own 2DA folder; scripts and talk entries into no folder.
        if (kind == u"2DA" || kind == u"UPD" || kind == u"UPT" || kind == u"TLK")
            continue;
        names << below + entry.Name();
    }
}

void NWNAssembler::folderNotMade(const FolderItem& item, const QString& folder, const FolderItem& output,
                                 const QString& why, int error)
{
    const auto line = [&](const QString& name) {
        return QStringLiteral("\"%1\" could not be copied: the folder \"%2\" could not be made in %3: %4")
            .arg(name, folder, QDir::toNativeSeparators(output.path()), why);
    };
    if (!QFileInfo(item.path()).isDir()) {
        m_skipped << line(item.Name());
    } else {
        // A package: each file the assembly would have taken into it is told
        // (a bounded count), found by the walk's own rules (hidden names and
        // passed-over kinds left, folders and packages walked, links
        // followed), in name order, so the same package tells the same files.
        constexpr qsizetype kNamedFiles = 1000;
        QStringList names;
        QSet<QString> walked;
        takenFilesBelow(item, QString(), 0, kNamedFiles, walked, names);
        for (qsizetype at = 0; at < std::min(names.size(), kNamedFiles); ++at)
            m_skipped << line(names.at(at));
        if (names.size() > kNamedFiles)
            m_skipped << QStringLiteral("and more files of \"%1\" were not taken either").arg(item.Name());
        if (names.isEmpty())
            m_skipped << line(item.Name());
    }
    if (FileCopy::isDiskFullError(error))
        stopOnFullDisk(item);
}

void NWNAssembler::runScript(const FolderItem& file)
{
    if (!ScriptObject) {
        // The scripts edit the tables of the output's "2DA" folder: without
        // it a script is not run, and the user is told why the folder could
        // not be made (a file in its place, a read-only folder, a full disk).
        QString why;
        int error = 0;
        if (!openScriptObject(why, error)) {
            m_skipped << QStringLiteral("\"%1\" was not run: the folder \"2DA\" could not be made in %2: %3")
                             .arg(file.Name(), QDir::toNativeSeparators(myFolderOutput.path()), why);
            if (FileCopy::isDiskFullError(error))
                stopOnFullDisk(file);
            return;
        }
    }
    if (!ScriptObject)
        return;
    ScriptObject->setRawScript(FileUtilities::getTextFromFile(file));
    // After the script: setting the script clears the flags.
    if (myDevPhase == u"Beta") {
        ScriptObject->setFlag(QStringLiteral("Beta"), true);
    } else if (myDevPhase == u"Alpha") {
        ScriptObject->setFlag(QStringLiteral("Alpha"), true);
        ScriptObject->setFlag(QStringLiteral("Beta"), true);
    }
    // A script that fails costs that script only; the other packages still
    // reach the output.
    try {
        ScriptObject->Run(QStringLiteral("Batch"));
    } catch (RuntimeException& e) {
        m_skipped << file.Name() + QStringLiteral(": ") + e.Message;
    }
    for (const QString& failure : ScriptObject->failures())
        m_skipped << file.Name() + QStringLiteral(" ") + failure;
    for (const QString& note : ScriptObject->notes())
        m_notes << file.Name() + QStringLiteral(" ") + note;
}

void NWNAssembler::takeTalkEntry(const FolderItem& file)
{
    OpenTlkFile();
    const qint32 number = talkEntryNumber(file.Name());
    if (number < 0)
        return;
    if (number >= kTalkEntryLimit) {
        // A table that long would take gigabytes to write.
        m_skipped << file.Name() + QStringLiteral(": talk-table entry numbers stop at %1").arg(kTalkEntryLimit - 1);
        return;
    }
    myDialogger->saveStringValueToDictionary(number, FileUtilities::getTextFromFile(file, QStringLiteral("UTF-8")),
                                             false);
    bTLKCreated = true;
}

void NWNAssembler::mergeTalkTable(const FolderItem& file)
{
    Dialogger source;
    if (!source.openTLKFile(file)) {
        m_skipped << file.Name() + QStringLiteral(": ") +
                         (source.lastError().isEmpty() ? QStringLiteral("it does not open as a talk table")
                                                       : source.lastError());
        return;
    }
    OpenTlkFile();
    const bool comparing = file.Name().compare(u"dialog.tlk", Qt::CaseInsensitive) == 0;
    if (comparing)
        OpenComparedTlkFile();
    const qint32 count = source.Count();
    // One run of lookups on each table read: their files are checked when it
    // begins and per block read, not per entry.
    const DialoggerLookups sourceRun(source);
    std::optional<DialoggerLookups> comparedRun;
    if (comparing)
        comparedRun.emplace(bHaveComparisonTLK ? *myComparedDialogger : *myDialogger);
    for (qint32 index = 0; index < count; ++index) {
        const QString text = source.GetStringForIndex(index);
        if (!text.isEmpty()) {
            bool record = true;
            if (comparing && bHaveComparisonTLK)
                record = text.compare(myComparedDialogger->GetStringForIndex(index), Qt::CaseInsensitive) != 0;
            else if (comparing)
                record = myDialogger->GetStringForIndex(index).isEmpty();
            if (record) {
                myDialogger->saveStringValueToDictionary(index, text, false);
                bTLKCreated = true;
            }
        }
        yieldNow();
    }
}

bool NWNAssembler::openSettingTalkTable(Dialogger& table)
{
    // The game's table that the settings name is the base of the gathered
    // table and what a "dialog.tlk" is compared with: one that is not named,
    // is gone or cannot be read (no talk table, cut short, a read that fails)
    // is told once, never taken for an empty table in silence.
    const auto tellOnce = [this](const QString& line) {
        if (!m_skipped.contains(line))
            m_skipped << line;
    };
    const QString stored = App::kestinPreferences().KestinGetPathDialogTLK();
    myFolderItemVersionDialogTlk =
        stored.isEmpty() ? FolderItem() : FolderItem(KestinUtilities::ConvertStoredPathToRealPath(stored));
    if (myFolderItemVersionDialogTlk.isNull()) {
        tellOnce(QStringLiteral("No game talk table is named in the preferences: the merge has none to build on or "
                                "compare with"));
        return false;
    }
    const QString why = table.openTLKFileForUser(myFolderItemVersionDialogTlk);
    if (why.isEmpty())
        return true;
    tellOnce(QStringLiteral("The game's talk table %1 could not be read: %2")
                 .arg(QDir::toNativeSeparators(myFolderItemVersionDialogTlk.path()), why));
    return false;
}

void NWNAssembler::setFolderItemVersionDialogTLK()
{
    if (myDialogger)
        (void)openSettingTalkTable(*myDialogger);
}

void NWNAssembler::OpenTlkFile()
{
    if (myDialogger)
        return;
    m_ownDialogger = std::make_unique<Dialogger>();
    myDialogger = m_ownDialogger.get();
    // Without the game's table (told) the gathered entries are the table: a
    // fresh one, which keeps nothing of the failed read.
    const bool opened = !bUseCustomTlk && openSettingTalkTable(*myDialogger);
    if (!opened) {
        m_ownDialogger = std::make_unique<Dialogger>();
        myDialogger = m_ownDialogger.get();
        myDialogger->initTLKFile();
    }
    if (myProgressBar)
        myDialogger->setProgessBar(myProgressBar);
}

std::unique_ptr<Dialogger> NWNAssembler::takeDialogger()
{
    if (myDialogger == m_ownDialogger.get())
        myDialogger = nullptr;
    return std::move(m_ownDialogger);
}

void NWNAssembler::OpenComparedTlkFile()
{
    if (myComparedDialogger)
        return;
    myComparedDialogger = std::make_unique<Dialogger>();
    bHaveComparisonTLK = openSettingTalkTable(*myComparedDialogger);
}

void NWNAssembler::SaveTlkFile()
{
    if (!myDialogger)
        return;
    const QString name =
        bUseCustomTlk && !myCustomTlkName.isEmpty() ? myCustomTlkName + QStringLiteral(".TLK") : QStringLiteral("dialog.TLK");
    // The gathered entries are never dropped in silence: a talk-table folder
    // that is not there is told.
    if (myFolderTlk.isNull() || !myFolderTlk.Directory()) {
        m_skipped << QStringLiteral("The talk table \"%1\" could not be saved: %2")
                         .arg(name, myFolderTlk.isNull() ? QStringLiteral("no folder was named for it")
                                                         : QStringLiteral("the folder %1 is not there").arg(myFolderTlk.path()));
        return;
    }
    if (name == u"dialog.TLK")
        myDialogger->ReadAllIntoDictionary();
    AssembleStatus(1, 100, QStringLiteral("Saving TLK data to ") + name);
    if (myProgressBar)
        myDialogger->setProgessBar(myProgressBar);
    else
        myDialogger->unsetProgessBar();
    const FolderItem target = myFolderTlk.Child(name);
    if (target.isNull() || !myDialogger->WriteTLKFile(target))
        m_skipped << QStringLiteral("The talk table \"%1\" could not be saved: %2")
                         .arg(name, target.isNull() ? QStringLiteral("it can have no file in %1").arg(myFolderTlk.path())
                                                    : myDialogger->lastError());
}

bool NWNAssembler::openScriptObject(QString& why, int& error)
{
    if (myFolderOutput.isNull())
        throw NilObjectException(QStringLiteral("The merge has no output folder for its 2DA tables"));
    const FolderItem tables = ensureFolder(myFolderOutput, QStringLiteral("2DA"), &why, &error);
    if (tables.isNull())
        return false;
    if (!m_scriptFactory)
        return true;
    ScriptObject = m_scriptFactory();
    if (!ScriptObject)
        return true;
    ScriptObject->setAssemblyFolder(tables);
    const QString version = App::kestinPreferences().KestinGetFolder2DAData();
    const FolderItem data = FolderItem(SpecialFolders::ApplicationFolder()).Child(QStringLiteral("Data"));
    const FolderItem reference = data.isNull() ? FolderItem() : data.Child(version);
    if (!reference.isNull() && reference.Directory())
        ScriptObject->setTargetFolder(FolderItem(reference.path() + u'/'));
    else
        Services::dialogs().failureBox(QStringLiteral("Folder ") + version +
                                       QStringLiteral(" is not in your data folder, please check your preferences") +
                                       QStringLiteral(" (looked for: %1)").arg(data.isNull() ? QStringLiteral("no data folder")
                                                                                           : data.path() + u'/' + version));
    return true;
}

} // namespace wg
