#include "platform/SaveJournal.h"

#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/FileRead.h"
#include "platform/FileReplace.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg::SaveJournal {

namespace {

constexpr QByteArrayView kHeader = "Wyrmgate unfinished save 2";
constexpr QByteArrayView kHeaderWithoutNew = "Wyrmgate unfinished save 1";  ///< an earlier version's, no new content
constexpr qint64 kRecordLimit = 64 * 1024;  ///< a record holds a path and four short lines
constexpr qint64 kPage = 4096;             ///< what a lost power keeps or loses of a file at a time
constexpr qint64 kBlock = qint64(1) << 20;  ///< a multiple of kPage

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString unresolvedFolder() { return SpecialFolders::UserData() + QStringLiteral("Save backups"); }
// The journal's folder with the links on the way resolved, as a user's save
// resolves its target: FileReplace follows no link to the files it writes,
// and the data folder is often reached through one (a dotfile manager, a
// small system disk).
QString folder() { return FileReplace::resolvedTarget(unresolvedFolder()); }
QString keptFolder() { return folder() + QStringLiteral("/Kept"); }

// The journal's folder as the user is told of it: "Save backups" in the
// folder that holds it.
QString place(const QString& dir)
{
    const QFileInfo info(dir);
    return u'"' + info.fileName() + QStringLiteral("\" in ") + info.path();
}

// Makes `path` and every missing folder above it; 0, or the errno of the
// folder that could not be made (or that is no folder).
int makeFolders(const QString& path)
{
    QString at;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        at += u'/' + part;
        const QByteArray name = QFile::encodeName(at);
        if (::mkdir(name.constData(), 0777) == 0)
            continue;
        const int error = errno;
        struct stat info {};
        if (::stat(name.constData(), &info) != 0)
            return error == EEXIST ? errno : error;
        if (!S_ISDIR(info.st_mode))
            return ENOTDIR;
    }
    return 0;
}

// Why `what` could not be written in the journal's folder `dir`, to follow
// "but " in a message: the folder, the system's reason (or what the writer
// said, `writerProblem`), and for a full disk that an in-place save needs
// room there, not only beside the file.
QString folderProblem(const QString& what, const QString& dir, const FileReplace::Result& failed,
                      const QString& writerProblem = QString())
{
    const QString reason = failed.error != 0          ? systemError(failed.error)
                           : !writerProblem.isEmpty() ? writerProblem
                                                      : failed.message;
    QString told = what + QStringLiteral(" in ") + place(dir) + QStringLiteral(": ") + reason;
    if (failed.error == ENOSPC || failed.error == EDQUOT)
        told += QStringLiteral(". An in-place save needs room there for a whole copy of the file and for its new "
                               "content");
    return told;
}

bool isRecord(const QString& name) { return name.endsWith(QStringLiteral(".unfinished")); }
// What FileReplace leaves of a record or copy when killed before its rename.
bool isReplaceTemporary(const QString& name)
{
    return name.startsWith(u'.') && name.endsWith(QStringLiteral(".tmp"));
}

struct Record {
    QString target;
    dev_t device = 0;
    ino_t inode = 0;
    QString copy;   ///< a plain file name in the folder
    QString fresh;  ///< the new content's plain file name; empty in an earlier version's record
};

QByteArray recordBytes(const Record& record)
{
    return kHeader.toByteArray() + "\nfile " + QFile::encodeName(record.target).toPercentEncoding() +
           "\nidentity " + QByteArray::number(quint64(record.device)) + ' ' + QByteArray::number(quint64(record.inode)) +
           "\ncopy " + QFile::encodeName(record.copy).toPercentEncoding() + "\nnew " +
           QFile::encodeName(record.fresh).toPercentEncoding() + '\n';
}

bool plainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !isRecord(name);
}

// The record in `bytes`, or nothing for a damaged one (it names no usable copy).
std::optional<Record> parseRecord(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    const bool withNew = lines.size() == 6 && lines[0] == kHeader && lines[4].startsWith("new ");
    const bool withoutNew = lines.size() == 5 && lines[0] == kHeaderWithoutNew;
    if ((!withNew && !withoutNew) || !lines.last().isEmpty() || !lines[1].startsWith("file ") ||
        !lines[2].startsWith("identity ") || !lines[3].startsWith("copy "))
        return std::nullopt;
    Record record;
    record.target = QFile::decodeName(QByteArray::fromPercentEncoding(lines[1].mid(5)));
    const QList<QByteArray> identity = lines[2].mid(9).split(' ');
    bool deviceOk = false;
    bool inodeOk = false;
    if (identity.size() == 2) {
        record.device = dev_t(identity[0].toULongLong(&deviceOk));
        record.inode = ino_t(identity[1].toULongLong(&inodeOk));
    }
    record.copy = QFile::decodeName(QByteArray::fromPercentEncoding(lines[3].mid(5)));
    if (withNew)
        record.fresh = QFile::decodeName(QByteArray::fromPercentEncoding(lines[4].mid(4)));
    if (!record.target.startsWith(u'/') || !deviceOk || !inodeOk || !plainName(record.copy) ||
        (withNew && (!plainName(record.fresh) || record.fresh == record.copy)))
        return std::nullopt;
    return record;
}

// Reads up to `size` bytes at `at`, as many as the file holds there; -1 on failure.
qint64 readAt(int fd, char* into, qint64 size, qint64 at)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size_t(size - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Copies all of `from` over the start of `to` and cuts `to` after it, synced;
// `progress` (when given) hears the bytes copied after each block. 0, or the
// errno of the failing call.
int copyOver(int from, int to, const std::function<void(qint64)>& progress = {})
{
    // A source that ends before its size is a failed read, never a shorter
    // content to cut the target to.
    struct stat info {};
    if (::fstat(from, &info) != 0)
        return errno;
    QByteArray chunk(kBlock, Qt::Uninitialized);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0 && at < info.st_size)
            return EIO;
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, chunk.constData() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
        at += n;
        if (progress)
            progress(qint64(at));
    }
    if (::ftruncate(to, at) != 0 || ::fsync(to) != 0)
        return errno;
    return 0;
}

// Puts the copy back over `file`: 0, or the errno of the failing call.
int putBack(const QString& copy, int file)
{
    const Descriptor saved(::open(QFile::encodeName(copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!saved.valid())
        return errno;
    return copyOver(saved.get(), file);
}

// Whether `file` is as a save from `copy` (the old content) to `fresh` (the
// new), cut off anywhere, can have left it: every page the new content up to
// some byte and the old after it, the size between the two. Without the new
// content (an earlier version's record, or a save cut off before its new
// content was whole, so before the file was written) only the old content is.
bool leftBySave(int file, const QString& copy, const QString& fresh)
{
    const Descriptor oldFd(::open(QFile::encodeName(copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const Descriptor newFd(
        fresh.isEmpty() ? -1 : ::open(QFile::encodeName(fresh).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat f {};
    struct stat o {};
    struct stat n {};
    if (!oldFd.valid() || ::fstat(file, &f) != 0 || ::fstat(oldFd.get(), &o) != 0)
        return false;
    const bool withNew = newFd.valid() && ::fstat(newFd.get(), &n) == 0;
    const qint64 fileSize = f.st_size;
    const qint64 oldSize = o.st_size;
    const qint64 newSize = withNew ? qint64(n.st_size) : oldSize;
    if (fileSize < std::min(oldSize, newSize) || fileSize > std::max(oldSize, newSize))
        return false;
    QByteArray fileBytes(kBlock, Qt::Uninitialized);
    QByteArray oldBytes(kBlock, Qt::Uninitialized);
    QByteArray newBytes(kBlock, Qt::Uninitialized);
    for (qint64 at = 0; at < fileSize; at += kBlock) {
        const qint64 want = std::min(kBlock, fileSize - at);
        const qint64 inFile = readAt(file, fileBytes.data(), want, at);
        const qint64 inOld = readAt(oldFd.get(), oldBytes.data(), want, at);
        const qint64 inNew = withNew ? readAt(newFd.get(), newBytes.data(), want, at) : 0;
        if (inFile != want || inOld < 0 || inNew < 0)
            return false;
        for (qint64 page = 0; page < want; page += kPage) {
            const qint64 end = std::min(page + kPage, want);
            qint64 split = page;
            while (split < std::min(end, inNew) && fileBytes[split] == newBytes[split])
                ++split;
            if (split < end && (end > inOld || std::memcmp(fileBytes.constData() + split,
                                                           oldBytes.constData() + split, size_t(end - split)) != 0))
                return false;
        }
    }
    return true;
}

// Removes `path`: 0 when it is gone, else the errno of the failing call.
int removeFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT ? 0 : errno;
}

// The copy first: a record without its copy offers nothing and is removed.
// 0, or the errno of the record's removal when it stays (a folder the system
// made read-only, as a disk's errors leave it): its save is offered again.
int removeAll(const QString& record, const QString& copy, const QString& fresh)
{
    (void)removeFile(copy);
    if (!fresh.isEmpty())
        (void)removeFile(fresh);
    return removeFile(record);
}

// What the user answered about unfinished saves whose records could not be
// removed: each is asked about once a run (a record answered is passed over
// until the next start), and the user told with the answer why the question
// comes back then.
struct Unkept {
    QStringList files;
    int error = 0;
};

QSet<QString>& answeredThisRun()
{
    static QSet<QString> answered;  // main thread, like the questions
    return answered;
}

void noteUnkept(Unkept& unkept, const QString& recordPath, const QString& file, int error)
{
    answeredThisRun().insert(recordPath);
    if (error == 0)
        return;
    if (!unkept.files.contains(file))
        unkept.files << file;
    if (unkept.error == 0)
        unkept.error = error;
}

void tellUnkept(const Unkept& unkept, const QString& dir)
{
    if (unkept.files.isEmpty())
        return;
    Services::dialogs().failureBox(
        QStringLiteral("The record of the unfinished save of ") + unkept.files.join(QStringLiteral(", ")) +
        QStringLiteral(" cannot be removed: ") + place(dir) + QStringLiteral(" cannot be changed (") +
        systemError(unkept.error) +
        QStringLiteral("), so it will come back at every start, whatever is answered. Once that folder can be "
                       "written again (a disk the system made read-only after an error needs checking and mounting "
                       "again with write access), the next answer removes it."));
}

// Moves `path` into the folder of kept copies, under a name not taken there;
// its new path, or empty when it could not be moved.
QString keep(const QString& path)
{
    const QString into = keptFolder();
    if (!QDir().mkpath(into))
        return QString();
    const QString name = QFileInfo(path).fileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString kept = into + u'/' + (attempt == 0 ? name : name + u'.' + QString::number(attempt));
        if (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink())
            continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0)
            return kept;
        return QString();
    }
    return QString();
}

bool olderThanKept(const QString& path)
{
    const QDateTime made = QFileInfo(path).lastModified();
    return made.isValid() && made.secsTo(Services::clock().now()) > qint64(kKeepDays) * 24 * 60 * 60;
}

// The copy of a cut-off save that is no repair for what the path names now
// (`why` follows "did not finish, and "): it is kept where the user can find
// it, the user is told where, and the rest goes. No copy goes unseen.
void keepAndTell(const QString& recordPath, const Record& record, const QString& copyPath, const QString& newPath,
                 const QString& why, Unkept& unkept)
{
    const QString kept = keep(copyPath);
    if (!newPath.isEmpty())
        (void)removeFile(newPath);
    noteUnkept(unkept, recordPath, record.target, removeFile(recordPath));
    Services::dialogs().failureBox(QStringLiteral("The last save of ") + record.target +
                                   QStringLiteral(" did not finish, and ") + why +
                                   QStringLiteral(", so the copy kept before that save is not put back. It is kept in ") +
                                   (kept.isEmpty() ? copyPath : kept) + u'.');
}

// The file was written since the cut-off save.
void keepWrittenSince(const QString& recordPath, const Record& record, const QString& copyPath,
                      const QString& newPath, Unkept& unkept)
{
    keepAndTell(recordPath, record, copyPath, newPath, QStringLiteral("the file has been written since"), unkept);
}

// Asks about one unfinished save of an existing file, left as that save can
// have left it (`asked`: the file as it was checked), and does what the user
// says. The record is locked by the caller.
void offer(const QString& recordPath, const Record& record, const QString& copyPath, const QString& newPath,
           const struct stat& asked, Unkept& unkept)
{
    if (!Services::dialogs().askYesNo(QStringLiteral("The last save of ") + record.target +
                                      QStringLiteral(" did not finish. Restore the copy kept before that save?"))) {
        noteUnkept(unkept, recordPath, record.target, removeAll(recordPath, copyPath, newPath));
        return;
    }
    const QString failed = QStringLiteral("The copy kept before the last save of ") + record.target +
                           QStringLiteral(" could not be put back: ");
    const Descriptor file(
        ::open(QFile::encodeName(record.target).constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    int error = 0;
    if (!file.valid() || ::fstat(file.get(), &info) != 0)
        error = errno;
    else if (info.st_dev != asked.st_dev || info.st_ino != asked.st_ino)
        error = ESTALE;  // replaced since it was asked about
    else if (!leftBySave(file.get(), copyPath, newPath)) {
        // Written while the question was open.
        keepWrittenSince(recordPath, record, copyPath, newPath, unkept);
        return;
    } else
        error = putBack(copyPath, file.get());
    if (error != 0) {
        // The record stays for the next start, as the copy does; this run
        // has its answer, and the user is told once.
        answeredThisRun().insert(recordPath);
        Services::dialogs().failureBox(failed +
                                       (error == ESTALE ? QStringLiteral("the file was replaced while the question was open")
                                                        : systemError(error)) +
                                       QStringLiteral(". It is kept in ") + copyPath + u'.');
        return;
    }
    noteUnkept(unkept, recordPath, record.target, removeAll(recordPath, copyPath, newPath));
}

// The record at `recordPath`, opened (its descriptor in `lock`) and read;
// nothing when it cannot be opened or is damaged.
std::optional<Record> readRecord(const QString& recordPath, Descriptor& lock)
{
    lock.reset(::open(QFile::encodeName(recordPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.valid())
        return std::nullopt;
    QFile in;
    if (!in.open(lock.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    return parseRecord(in.read(kRecordLimit + 1));
}

// Takes the lock of a record no running save holds; false when a save holds
// it or it finished meanwhile.
bool lockIdle(const Descriptor& lock)
{
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat own {};
    return ::fstat(lock.get(), &own) == 0 && own.st_nlink != 0;
}

// Goes through the records: offers those of `onlyFor` (every file when
// empty), and removes records that name no copy, and what is kept for files
// that are gone; a full pass also keeps and names what no record names.
void visit(const QString& onlyFor)
{
    const QString dir = folder();
    const QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty())
        return;
    const QString wanted =
        onlyFor.isEmpty() ? QString() : FileReplace::resolvedTarget(QFileInfo(onlyFor).absoluteFilePath());
    QSet<QString> named;  // copies and new contents some record names
    QSet<QString> read;   // the records read
    Unkept unkept;
    const auto told = qScopeGuard([&unkept, &dir] { tellUnkept(unkept, dir); });
    const auto nameFilesOf = [&named](const Record& record) {
        named.insert(record.copy);
        if (!record.fresh.isEmpty())
            named.insert(record.fresh);
    };
    for (const QString& name : names) {
        if (!isRecord(name))
            continue;
        const QString recordPath = dir + u'/' + name;
        Descriptor lock;
        const std::optional<Record> record = readRecord(recordPath, lock);
        if (!lock.valid())
            continue;
        if (record) {
            read.insert(name);
            nameFilesOf(*record);
        }
        // A save still running holds its record; one answered this run
        // whose record stays waits for the next start.
        if (!lockIdle(lock) || answeredThisRun().contains(recordPath))
            continue;
        if (!record) {
            ::unlink(QFile::encodeName(recordPath).constData());
            continue;
        }
        const QString copyPath = dir + u'/' + record->copy;
        const QString newPath = record->fresh.isEmpty() ? QString() : dir + u'/' + record->fresh;
        if (!QFileInfo::exists(copyPath)) {
            removeAll(recordPath, copyPath, newPath);
            continue;
        }
        const Descriptor target(
            ::open(QFile::encodeName(record->target).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        const bool regular = target.valid() && ::fstat(target.get(), &info) == 0 && S_ISREG(info.st_mode);
        if (regular) {
            if (!onlyFor.isEmpty() && record->target != wanted)
                continue;
            // The bytes decide, not the device and inode: a disk that comes
            // back through another port, loop or LVM device, or a share
            // mounted again, brings the same file back under another device
            // number.
            if (leftBySave(target.get(), copyPath, newPath)) {
                offer(recordPath, *record, copyPath, newPath, info, unkept);
                continue;
            }
            if (info.st_dev == record->device && info.st_ino == record->inode) {
                keepWrittenSince(recordPath, *record, copyPath, newPath, unkept);
                continue;
            }
        }
        // Gone, or another file for now: the file's own disk may come back.
        if (olderThanKept(recordPath))
            keepAndTell(recordPath, *record, copyPath, newPath,
                        QStringLiteral("the file has been missing or another file for %1 days").arg(kKeepDays), unkept);
    }
    if (!onlyFor.isEmpty())
        return;
    QStringList unnamed;
    for (const QString& name : names) {
        const QString path = dir + u'/' + name;
        if (isRecord(name) || named.contains(name) || !QFileInfo::exists(path))
            continue;
        // A replace's temporary file is never a whole copy: its record is
        // gone with it (or names a copy that never appeared).
        if (isReplaceTemporary(name)) {
            if (olderThanKept(path))
                ::unlink(QFile::encodeName(path).constData());
            continue;
        }
        unnamed << name;
    }
    if (unnamed.isEmpty())
        return;
    // A save (another copy of the program's, say) puts its record in place
    // before its copy and new content, and removes it after them. A folder
    // listed while it changes may hold such a copy and miss its record, but
    // a listing begun after that one ended holds the record of every copy the
    // first one saw that still exists.
    const QStringList again = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : again) {
        if (!isRecord(name) || read.contains(name))
            continue;
        Descriptor lock;
        if (const std::optional<Record> record = readRecord(dir + u'/' + name, lock))
            nameFilesOf(*record);
    }
    QStringList kept;
    for (const QString& name : std::as_const(unnamed)) {
        if (named.contains(name))
            continue;
        if (const QString moved = keep(dir + u'/' + name); !moved.isEmpty())
            kept << moved;
    }
    if (!kept.isEmpty())
        Services::dialogs().messageBox(QStringLiteral("Copies that no unfinished save names were found in ") + dir +
                                       QStringLiteral(" and are kept: ") + kept.join(QStringLiteral(", ")) + u'.');
}

std::function<void(qint64)>& copyProgress()
{
    static std::function<void(qint64)> hook;
    return hook;
}

// The file's name cut to at most kNameBytes bytes, never inside a character.
QString shortName(const QString& fileName)
{
    QByteArray bytes = QFile::encodeName(fileName);
    if (bytes.size() > kNameBytes) {
        qsizetype cut = kNameBytes;
        while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return QFile::decodeName(bytes);
}

// Whether the record's path is another name (a hard link) of the file
// `saved` describes: its device and inode alone could be another disk's that
// took the device number since.
bool anotherNameOf(const Record& record, const struct stat* saved)
{
    struct stat named {};
    return saved && record.device == saved->st_dev && record.inode == saved->st_ino &&
           ::stat(QFile::encodeName(record.target).constData(), &named) == 0 && named.st_dev == saved->st_dev &&
           named.st_ino == saved->st_ino;
}

} // namespace

FileReplace::Result Entry::stage(const FileReplace::Writer& write)
{
    FileReplace::Result staged =
        FileReplace::replace(m_new, write, FileReplace::InPlace::Refused, FileReplace::Access::OwnerOnly);
    if (!staged.ok && staged.error != 0)
        staged.message =
            folderProblem(QStringLiteral("its new content could not be made"), QFileInfo(m_new).path(), staged);
    return staged;
}

int Entry::writeInto(int file)
{
    const Descriptor fresh(::open(QFile::encodeName(m_new).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fresh.valid())
        return errno;
    return copyOver(fresh.get(), file, copyProgress());
}

int Entry::restoreInto(int file)
{
    if (const int error = putBack(m_copy, file); error != 0)
        return error;
    finish();
    return 0;
}

void Entry::finish()
{
    removeAll(m_record, m_copy, m_new);
    m_lock.reset();
}

Started begin(const QString& target)
{
    if (const int error = makeFolders(unresolvedFolder()); error != 0)
        return {std::nullopt, QStringLiteral("no backup of it could be made: the folder ") + unresolvedFolder() +
                                  QStringLiteral(" could not be made: ") + systemError(error)};
    const QString dir = folder();
    const QByteArray name = QFile::encodeName(target);
    const Descriptor old(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!old.valid() || ::fstat(old.get(), &info) != 0)
        return {std::nullopt, QStringLiteral("it cannot be read for a backup: ") + systemError(errno)};

    // Cut by bytes: a name of up to 255 bytes leaves room for the rest.
    const QString stem = shortName(QFileInfo(target).fileName()) + u'.' +
                         QString::number(QRandomGenerator::system()->generate64(), 36);
    const Record record{target, info.st_dev, info.st_ino, stem + QStringLiteral(".bak"), stem + QStringLiteral(".new")};
    const QString recordPath = dir + u'/' + stem + QStringLiteral(".unfinished");
    const QString copyPath = dir + u'/' + record.copy;
    // The record is locked while still a temporary file (the lock stays with
    // it through the rename), so it never shows as a save nobody runs.
    Descriptor lock;
    QString problem;  // what a writer below said
    const FileReplace::Result recorded = FileReplace::replace(
        recordPath,
        [&](QIODevice& out) -> QString {
            auto* file = qobject_cast<QFileDevice*>(&out);
            if (!file)
                return problem = QStringLiteral("the record cannot be locked");
            lock.reset(::dup(file->handle()));
            if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
                return problem = systemError(errno);
            const QByteArray bytes = recordBytes(record);
            if (out.write(bytes) != bytes.size())
                return problem = out.errorString();
            return QString();
        },
        FileReplace::InPlace::Refused, FileReplace::Access::OwnerOnly);
    if (!recorded.ok)
        return {std::nullopt,
                folderProblem(QStringLiteral("no record of the save could be written"), dir, recorded, problem)};

    const std::optional<FileIdentity> before = identityOf(old.get());

    QString unreadable;  // why the file itself could not be read
    problem.clear();
    const FileReplace::Result copied = FileReplace::replace(
        copyPath,
        [&](QIODevice& out) -> QString {
            // Every byte the size promised, read checked: a read that fails
            // or ends early ends the copy with its reason (a file that is
            // written meanwhile is caught by its identity below).
            constexpr qint64 kPiece = qint64(1) << 20;
            QByteArray chunk(qsizetype(std::min<qint64>(kPiece, std::max<qint64>(info.st_size, 1))),
                             Qt::Uninitialized);
            for (qint64 at = 0; at < info.st_size;) {
                const qint64 count = std::min<qint64>(kPiece, info.st_size - at);
                if (const QString reason = FileRead::readAt(old.get(), at, chunk.data(), count); !reason.isEmpty())
                    return unreadable = reason;
                if (out.write(chunk.constData(), count) != count)
                    return problem = out.errorString();
                at += count;
            }
            return QString();
        },
        FileReplace::InPlace::Refused, FileReplace::Access::OwnerOnly);
    if (!copied.ok) {
        ::unlink(QFile::encodeName(recordPath).constData());
        if (!unreadable.isEmpty())
            return {std::nullopt, QStringLiteral("it cannot be read for a backup: ") + unreadable};
        return {std::nullopt,
                folderProblem(QStringLiteral("no backup copy of it could be written"), dir, copied, problem)};
    }
    // What the copy holds is the file under this identity only when nothing
    // wrote the file while it was copied.
    std::optional<FileIdentity> copiedFrom = identityOf(old.get());
    if (copiedFrom != before)
        copiedFrom.reset();
    return {Entry(std::move(lock), recordPath, copyPath, dir + u'/' + record.fresh, copiedFrom), QString()};
}

void offerUnfinished(const QString& file)
{
    if (!file.isEmpty())
        visit(file);
}

void offerAllUnfinished() { visit(QString()); }

void setCopyProgress(std::function<void(qint64)> progress) { copyProgress() = std::move(progress); }

void retire(const QString& target)
{
    const QString dir = folder();
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.unfinished")},
                                                  QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (names.isEmpty())
        return;
    struct stat now {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &now) == 0;
    for (const QString& name : names) {
        const QString recordPath = dir + u'/' + name;
        Descriptor lock;
        const std::optional<Record> record = readRecord(recordPath, lock);
        if (!record || (record->target != target && !anotherNameOf(*record, exists ? &now : nullptr)))
            continue;
        if (!lockIdle(lock))
            continue;
        removeAll(recordPath, dir + u'/' + record->copy,
                  record->fresh.isEmpty() ? QString() : dir + u'/' + record->fresh);
    }
}

} // namespace wg::SaveJournal
