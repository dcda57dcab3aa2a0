#include "formats/INI.h"

#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "foundation/Windows1252.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/PrivilegedReplace.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/WholeFileSave.h"
#include "web/DNSModule.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {

namespace {

QString whitelistKey(const QString& section, const QString& key)
{
    return u'[' + section + u']' + key;
}

void requireFile(const FolderItem& file)
{
    if (file.isNull())
        throw NilObjectException(QStringLiteral("The settings file has no file of record."));
}

// True when the user may write the file: the whole-file save replaces it, or
// writes it in place where its folder takes no new file.
bool canReplace(const FolderItem& file)
{
    return QFileInfo(file.path()).isWritable();
}

// Settings files are Windows-1252, the games' code page, byte for byte both
// ways: a character the code page lacks is refused rather than written as "?".
enum class Piece { Section, Key, Value };

QByteArray encoded(const QString& text, Piece piece, const QString& section, const QString& key)
{
    if (!Windows1252::canEncode(text)) {
        const QString where = piece == Piece::Section ? QStringLiteral("the section name [%1]").arg(section)
                            : piece == Piece::Key     ? QStringLiteral("the key %1 in [%2]").arg(key, section)
                                                      : QStringLiteral("the value of %1 in [%2]").arg(key, section);
        throw UnsupportedFormatException(QStringLiteral("The settings file cannot be saved: %1 holds \"%2\", with "
                                                        "characters a settings file cannot store. Nothing was written.")
                                             .arg(where, text.size() > 40 ? text.left(40) + QStringLiteral("...") : text));
    }
    return Windows1252::encode(text);
}

// `backup` made from `target` through the one checked copy, at a free name:
// empty when made whole, else why (a read that fails or ends short is no
// backup, and none is left).
// What holds a backup's name: nothing, a backup (a regular file, not
// followed through a link), or something else, which keeps nothing of the
// file: a link (to nothing, or to a file that may change), a folder, a pipe.
enum class BackupName { Free, Backup, NoBackup };

BackupName heldBy(const FolderItem& backup)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(backup.path()).constData(), &info) != 0)
        return errno == ENOENT ? BackupName::Free : BackupName::NoBackup;
    return S_ISREG(info.st_mode) ? BackupName::Backup : BackupName::NoBackup;
}

QString noBackupReason() { return QStringLiteral("its name is held by something that is no backup (a link, a folder or a device)"); }

QString makeBackup(const FolderItem& target, const FolderItem& backup)
{
    // The backup is no more open than the file: a private file's is private too.
    bool taken = false;
    const QString why = WholeFileSave::copyToFreeName(target.path(), backup.path(), taken);
    if (!taken)
        return why;
    // A backup made a moment ago by another save stands; nothing else does.
    return heldBy(backup) == BackupName::Backup ? QString() : noBackupReason();
}

} // namespace

void INI::SError(const QString& message) const
{
    if (!Debug)
        return;
    MessageDialogRequest request;
    request.title = QStringLiteral("INI Error");
    request.message = message;
    request.icon = DialogIcon::Stop;
    (void)Services::dialogs().showMessage(request);
}

bool INI::HasKey(const QString& section, const QString& key) const
{
    return cascading(QStringLiteral("INI.HasKey"), [&] {
        if (!m_local)
            return false;
        const Section* s = m_local->find(section);
        return s != nullptr && s->contains(key);
    });
}

bool INI::HasCategory(const QString& section) const
{
    return cascading(QStringLiteral("INI.HasCategory"), [&] { return m_local && m_local->contains(section); });
}

std::optional<QString> INI::Value(const QString& section, const QString& key)
{
    return cascading(QStringLiteral("INI.Value"), [&]() -> std::optional<QString> {
        if (!m_local)
            m_local.emplace();
        const Section* s = m_local->find(section);
        if (s == nullptr) {
            SError(QStringLiteral("Invalid category, ") + section + u'.');
            return std::nullopt;
        }
        const QString* v = s->find(key);
        if (v == nullptr) {
            SError(QStringLiteral("Invalid key, ") + key + QStringLiteral(", in category, ") + section + u'.');
            return std::nullopt;
        }
        return *v;
    });
}

void INI::Value(const QString& section, const QString& key, const QString& value)
{
    cascading(QStringLiteral("INI.Value"), [&] {
        if (!m_local)
            m_local.emplace();
        Section* s = m_local->find(section);
        if (s == nullptr) {
            m_local->insert(section, Section());
            s = m_local->find(section);
        }
        s->insert(key, value);
        if (m_limitFieldsToDict)
            setFieldLimit(section, key);
    });
}

QString INI::Key(const QString& section, int index)
{
    return cascading(QStringLiteral("INI.Key"), [&]() -> QString {
        if (!m_local) {
            SError(QStringLiteral("INI file not loaded."));
            return {};
        }
        const Section* s = m_local->find(section);
        if (s == nullptr) {
            SError(QStringLiteral("Invalid category, ") + section + u'.');
            return {};
        }
        if (index >= 0 && index < s->size())
            return s->keyAt(index);
        SError(QStringLiteral("Key index out of bounds in category, ") + section + u'.');
        return {};
    });
}

QString INI::Category(int index)
{
    return cascading(QStringLiteral("INI.Category"), [&]() -> QString {
        if (!m_local) {
            SError(QStringLiteral("INI file not loaded."));
            return {};
        }
        if (index >= 0 && index < m_local->size())
            return m_local->keyAt(index);
        SError(QStringLiteral("Category index out of bounds."));
        return {};
    });
}

bool INI::Open(const QString& path, bool create)
{
    return cascading(QStringLiteral("INI.Open"), [&] {
        if (m_local) {
            SError(QStringLiteral("INI file is opened.  Close first or create new object."));
            return false;
        }
        if (path.isEmpty())
            throw NilObjectException(QStringLiteral("No settings file path."));
        return OpenImpl(FolderItem(path), path, create);
    });
}

bool INI::Open(const FolderItem& file, bool create)
{
    return cascading(QStringLiteral("INI.Open"), [&] {
        if (m_local) {
            SError(QStringLiteral("INI file is opened.  Close first or create new object."));
            return false;
        }
        requireFile(file);
        return OpenImpl(file, file.Name(), create);
    });
}

bool INI::OpenImpl(const FolderItem& file, const QString& name, bool create)
{
    m_file = file;
    m_readError.clear();
    // Every open that gives no settings says why, for the user: the open's own
    // reason (gone, a folder, a pipe, a folder on the way the user may not enter).
    const auto refusal = [this] {
        QString why;
        if (const int fd = FileRead::openRegular(m_file.path(), &why); fd >= 0) {
            ::close(fd);
            why = QStringLiteral("it could not be read");
        }
        m_readError = FileRead::unreadableMessage(m_file.path(), why);
    };
    if (m_file.Exists()) {
        if (m_file.IsReadable() && !m_file.Directory())
            return Parse(m_file.Name());
        refusal();
        SError(QStringLiteral("INI file, ") + name + QStringLiteral(", is not readable."));
        return false;
    }
    if (create) {
        QFile created(m_file.path());
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly) || created.error() != QFileDevice::NoError) {
            SError(QStringLiteral("INI file, ") + name + QStringLiteral(", could not be created."));
            return false;
        }
        created.close();
        return Parse(m_file.Name());
    }
    refusal();
    SError(QStringLiteral("INI file, ") + name + QStringLiteral(", does not exist."));
    return false;
}

bool INI::Parse(const QString& name)
{
    // Read whole and checked: a read that fails part-way is no settings file
    // (a save would write its first part over it). A pipe is refused unopened.
    m_readError.clear();
    const FileRead::Whole in = FileRead::readWhole(m_file.path());
    if (!in.opened) {
        // Missing, a folder, a pipe, or an open the system refused: said as a read that failed.
        m_readError = FileRead::unreadableMessage(m_file.path(), in.error);
        SError(QStringLiteral("Unable to open file, ") + name + QStringLiteral(", for reading."));
        return false;
    }
    if (!in) {
        m_readError = FileRead::unreadableMessage(m_file.path(), in.error);
        SError(QStringLiteral("Unable to read contents of INI file, ") + name + QStringLiteral(": ") + in.error + u'.');
        return false;
    }
    const QByteArray& bytes = in.bytes;

    // Line by line over the bytes, each piece decoded on its own: a file of
    // nothing but line ends costs its own size, not a text per line.
    CiMap<Section> local;
    QString current;
    const qsizetype size = bytes.size();
    for (qsizetype pos = 0; pos < size;) {
        qsizetype end = pos;
        while (end < size && bytes.at(end) != '\r' && bytes.at(end) != '\n')
            ++end;
        QByteArrayView line(bytes.constData() + pos, end - pos);
        // CR LF, CR and LF each end one line.
        pos = end + (end + 1 < size && bytes.at(end) == '\r' && bytes.at(end + 1) == '\n' ? 2 : 1);
        qsizetype start = 0;
        while (start < line.size() && (line.at(start) == ' ' || line.at(start) == '\t'))
            ++start;
        line = line.sliced(start);
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) {
            continue;
        }
        if (line.startsWith('[')) {
            QString header = Windows1252::decode(line.sliced(1));
            const qsizetype close = header.indexOf(u']');
            if (close >= 0)
                header.remove(close, 1);
            if (header.isEmpty())
                SError(QStringLiteral("Invalid INI file category, ") + name + u'.');
            current = header;
        } else {
            const qsizetype eq = line.indexOf('=');
            QString key;
            QString value;
            if (eq < 0) {
                SError(QStringLiteral("Invalid INI file key, ") + name + u'.');
                key = Windows1252::decode(line);
            } else {
                key = Windows1252::decode(line.first(eq));
                value = Windows1252::decode(line.sliced(eq + 1));
            }
            qsizetype keyEnd = key.size();
            while (keyEnd > 0 && key.at(keyEnd - 1).isSpace())
                --keyEnd;
            key.truncate(keyEnd);
            Section* s = local.find(current);
            if (s == nullptr) {
                local.insert(current, Section());
                s = local.find(current);
            }
            s->insert(key, value);
        }
        EventYield::yieldNow();
    }
    m_local = std::move(local);
    return true;
}

QByteArray INI::compiledBytes() const
{
    QByteArray out;
    auto writeKeys = [&](const QString& section, const Section& keys) {
        for (const auto& [key, value] : keys) {
            if (!getFieldLimit(section, key))
                continue;
            out += encoded(key, Piece::Key, section, key);
            out += '=';
            out += encoded(value, Piece::Value, section, key);
            out += "\r\n";
        }
    };
    // Keys of the nameless section stand at the top, outside any section.
    if (const Section* nameless = m_local->find(QString()); nameless != nullptr)
        writeKeys(QString(), *nameless);
    for (const auto& [name, keys] : *m_local) {
        if (name.isEmpty() || keys.isEmpty())
            continue;
        out += "\r\n[";
        out += encoded(name, Piece::Section, name, QString());
        out += "]\r\n";
        writeKeys(name, keys);
    }
    return out;
}

bool INI::Compile(const FolderItem& target, const QString& backupName)
{
    m_saveError.clear();
    if (!m_local)
        return false;
    const QString name = target.Name();
    const QByteArray bytes = compiledBytes();
    EventYield::yieldNow();
    if (!backupName.isEmpty()) {
        // The backup keeps the state from before the first backed-up save.
        const FolderItem backup = target.Parent().Child(backupName);
        // A backup that was asked for and could not be made stops the save:
        // the state it keeps would be lost with the first save over it.
        const BackupName held = heldBy(backup);
        if (held != BackupName::Backup && target.Exists() && target.Length() > 0) {
            if (const QString why = held == BackupName::NoBackup ? noBackupReason() : makeBackup(target, backup);
                !why.isEmpty()) {
                m_saveError = QStringLiteral("its backup %1 could not be made: %2").arg(backupName, why);
                SError(QStringLiteral("Unable to write to file, ") + name + QStringLiteral(". ") + m_saveError + u'.');
                return false;
            }
        }
    }
    const WholeFileSave::Result saved = WholeFileSave::save(target.path(), bytes);
    if (!saved) {
        m_saveError = saved.message;
        SError(QStringLiteral("Unable to write to file, ") + name + QStringLiteral(". ") + saved.message);
        return false;
    }
    return true;
}

int INI::Count(const QString& section) const
{
    return cascading(QStringLiteral("INI.Count"), [&]() -> int {
        if (!m_local)
            return 0;
        if (section.isEmpty())
            return static_cast<int>(m_local->size());
        const Section* s = m_local->find(section);
        return s == nullptr ? 0 : static_cast<int>(s->size());
    });
}

int INI::CatCount() const
{
    return cascading(QStringLiteral("INI.CatCount"),
                     [&] { return m_local ? static_cast<int>(m_local->size()) : 0; });
}

INI::Section* INI::CatGetDictionary(const QString& section)
{
    return cascading(QStringLiteral("INI.CatGetDictionary"),
                     [&]() -> Section* { return m_local ? m_local->find(section) : nullptr; });
}

QStringList INI::CatGetKeys(const QString& /*section*/)
{
    return cascading(QStringLiteral("INI.CatGetKeys"), [&] {
        QStringList names;
        if (!m_local)
            return names;
        for (const QString& name : m_local->keys()) {
            names.append(name);
            EventYield::yieldNow();
        }
        return names;
    });
}

void INI::setFieldLimit(const QString& section, const QString& key)
{
    cascading(QStringLiteral("INI.setFieldLimit"), [&] {
        m_limitFieldsToDict = true;
        if (!m_limitFields)
            m_limitFields.emplace();
        if (!m_limitFields->contains(whitelistKey(section, key)))
            m_limitFields->insert(whitelistKey(section, key), true);
    });
}

bool INI::getFieldLimit(const QString& section, const QString& key) const
{
    if (!m_limitFieldsToDict || !m_limitFields)
        return true;
    return m_limitFields->contains(whitelistKey(section, key));
}

void INI::InitializeData(const FolderItem& file)
{
    cascading(QStringLiteral("INI.InitializeData"), [&] {
        m_local.emplace();
        m_file = file;
    });
}

bool INI::Close()
{
    return cascading(QStringLiteral("INI.Close"), [&] {
        m_saveError.clear();
        m_handedToPrivilegedWrite = false;
        if (!m_local)
            return false;
        requireFile(m_file);
        if (!m_file.Exists()) {
            m_saveError = QStringLiteral("INI file, ") + m_file.Name() + QStringLiteral(", does not exist.");
            SError(m_saveError);
            return false;
        }
        if (canReplace(m_file))
            return Compile(m_file, QString());
        m_saveError = QStringLiteral("INI file, ") + m_file.Name() + QStringLiteral(", is not writeable.");
        SError(m_saveError);
        return false;
    });
}

bool INI::Save(bool backup)
{
    return cascading(QStringLiteral("INI.Save"), [&] {
        m_saveError.clear();
        m_handedToPrivilegedWrite = false;
        if (!m_local)
            return false;
        requireFile(m_file);
        QString backupName;
        if (backup && m_file.Exists())
            backupName = KestinUtilities::GetBeforeLast(m_file.Name(), QStringLiteral("."), true, true) +
                         QStringLiteral("bak");
        const bool exists = m_file.Exists();
        if ((exists && canReplace(m_file)) ||
            (!exists && QFileInfo(QFileInfo(m_file.path()).absolutePath()).isWritable()))
            return Compile(m_file, backupName);
        bool backupExists = false;
        if (!backupName.isEmpty()) {
            const FolderItem copy = m_file.Parent().Child(backupName);
            // A backup that could not be made whole counts as none, and so
            // does anything else holding its name.
            const BackupName held = heldBy(copy);
            if (held == BackupName::Free && m_file.Length() > 0)
                backupExists = makeBackup(m_file, copy).isEmpty();
            else
                backupExists = held == BackupName::Backup && copy.Length() > 0;
        }
        m_handedToPrivilegedWrite = true;
        (void)privilegedWrite(backupExists);
        return false;
    });
}

bool INI::SaveTo(const FolderItem& target)
{
    return cascading(QStringLiteral("INI.SaveTo"), [&] {
        m_saveError.clear();
        m_handedToPrivilegedWrite = false;
        if (!m_local)
            return false;
        requireFile(target);
        return Compile(target, QString());
    });
}

// Replaced with administrator rights by the Tools folder's helper, which
// writes a temporary file beside the target and renames it over the target;
// the content travels on the helper's standard input, so no path of the
// user's is opened with those rights. A failure has been shown to the user.
bool INI::privilegedWrite(bool backupExists)
{
    // Host names may resolve differently once a system file changed.
    DNSModule::ResetDNSCache();
    return PrivilegedReplace::replace(FileUtilities::PosixPath(m_file), compiledBytes(),
                                      backupExists ? FileReplace::InPlace::AllowedBackupExists
                                                   : FileReplace::InPlace::Refused,
                                      PrivilegedReplace::Wait::Blocking);
}

} // namespace wg
