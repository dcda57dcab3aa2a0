#include "formats/Dialogger.h"

#include "formats/SqlScript.h"
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "foundation/Windows1252.h"
#include "platform/BinaryStream.h"
#include "platform/DialogService.h"
#include "platform/FileRead.h"
#include "platform/ProgressBar.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/WholeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <unistd.h>

namespace wg {

// The open view of a talk table's bytes: the in-memory copy, or the file read
// with plain positioned reads. A single lookup reads exactly its record and
// text. Whole-table work reads through two reused windows (one over the entry
// table, one over the string data), so a table whose texts follow their
// entries is read once in large pieces without holding it whole; a table
// whose texts lie out of order is read whole instead. The file is read, never
// mapped: a file shortened while a whole-table operation runs must not take
// the program down, and what was read stays consistent.
class Dialogger::Stream {
public:
    enum class Part { Records = 0, Texts = 1 };

    Stream() = default;
    ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // A regular file opened read-only; null when it cannot be opened. With a
    // known file every read from the file checks, before and after, that it
    // still holds the known bytes (see changed()).
    static std::unique_ptr<Stream> open(const QString& path, bool bulk, const FileContent& expected = {},
                                        QString* why = nullptr)
    {
        const QFileInfo info(path);
        if (!info.isFile()) {  // never block on a pipe or read a device
            if (why)
                *why = info.exists() ? QStringLiteral("it is not a regular file")
                                     : QStringLiteral("there is no such file");
            return nullptr;
        }
        auto stream = std::make_unique<Stream>();
        stream->m_file = std::make_unique<QFile>(path);
        if (!stream->m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            if (why)
                *why = stream->m_file->errorString();
            return nullptr;
        }
        stream->m_size = stream->m_file->size();
        stream->m_bulk = bulk;
        stream->m_path = path;
        stream->m_expected = expected;
        return stream;
    }

    static std::unique_ptr<Stream> over(const QByteArray& memory)
    {
        auto stream = std::make_unique<Stream>();
        stream->m_held = memory;
        stream->m_bytes = stream->m_held;
        stream->m_size = stream->m_held.size();
        stream->m_whole = true;
        return stream;
    }

    [[nodiscard]] qint64 size() const { return m_size; }
    // The identity of the open file; none for a table held in memory.
    [[nodiscard]] std::optional<FileIdentity> identity() const
    {
        return m_file ? identityOf(m_file->handle()) : std::nullopt;
    }
    [[nodiscard]] bool bulk() const { return m_bulk || m_whole; }
    [[nodiscard]] bool inMemory() const { return m_whole; }
    [[nodiscard]] bool fileBacked() const { return m_file != nullptr; }
    // True once a read found the file, or what its path names, no longer the
    // expected one: that read and every later one from the file give nothing,
    // so no byte of another file passes for the table's.
    [[nodiscard]] bool changed() const { return m_changed; }
    // The system's reason once a read of the file failed or ended before the
    // bytes the file's size promised; that read gives nothing, so no text is
    // taken from part of its bytes.
    [[nodiscard]] const QString& readFailure() const { return m_readFailure; }

    // Reads the whole file into memory at once (texts out of order would
    // otherwise refill a window for nearly every entry). A file that shrank
    // since it was opened gives what it still holds.
    void holdWhole()
    {
        if (m_whole)
            return;
        m_held = QByteArray(m_size, Qt::Uninitialized);
        if (readAt(0, m_held.data(), m_size) < 0)
            m_held.clear();
        m_bytes = m_held;
        m_size = m_held.size();
        m_whole = true;
        m_windows[0] = Window();
        m_windows[1] = Window();
    }

    // The bytes [offset, offset + count), which the caller has checked against
    // size(). Shorter than asked when the file shrank since it was opened.
    [[nodiscard]] QByteArrayView read(qint64 offset, qint64 count, QByteArray& buffer, Part part = Part::Texts)
    {
        if (m_whole)
            return offset + count <= m_bytes.size() ? m_bytes.sliced(offset, count) : QByteArrayView();
        Window& w = m_windows[static_cast<int>(part)];
        if (m_bulk && offset >= w.start && offset + count <= w.start + w.bytes.size())
            return QByteArrayView(w.bytes).sliced(offset - w.start, count);
        if (!m_bulk || count > kWindowSize) {
            buffer.resize(count);
            return QByteArrayView(buffer.constData(), std::max<qint64>(readAt(offset, buffer.data(), count), 0));
        }
        // The window moves to start here; its buffer is kept, so no new memory is touched.
        w.bytes.resize(std::min(kWindowSize, m_size - offset));
        const qint64 got = readAt(offset, w.bytes.data(), w.bytes.size());
        w.bytes.truncate(std::max<qint64>(got, 0));
        w.start = offset;
        return QByteArrayView(w.bytes).first(std::min<qint64>(count, w.bytes.size()));
    }

private:
    static constexpr qint64 kWindowSize = qint64(256) << 10;

    struct Window {
        QByteArray bytes;
        qint64 start = 0;
    };

    qint64 readAt(qint64 offset, char* into, qint64 count)
    {
        // A file rewritten in place keeps its descriptor and gives the new
        // bytes at the old offsets; one replaced under its name no longer is
        // the table. Checked after the read too: a rewrite during it is caught.
        if (!stillTheFile())
            return -1;
        // Every range asked for lies inside the file's size: one that ends
        // early failed, as one the system refuses does.
        const QString why = FileRead::readAt(m_file->handle(), offset, into, count);
        if (!stillTheFile())
            return -1;
        if (!why.isEmpty()) {
            m_readFailure = why;
            return -1;
        }
        return count;
    }

    bool stillTheFile()
    {
        if (!m_changed && m_expected.isKnown()
            && (m_expected.differs(m_path, identityOf(m_file->handle()))
                || m_expected.differs(m_path, identityOf(m_path))))
            m_changed = true;
        return !m_changed;
    }

    std::unique_ptr<QFile> m_file;
    QString m_path;
    FileContent m_expected;
    bool m_changed = false;
    QString m_readFailure;
    QByteArray m_held;
    QByteArrayView m_bytes;
    Window m_windows[2];
    qint64 m_size = 0;
    bool m_bulk = false;
    bool m_whole = false;
};

DialoggerLookups::DialoggerLookups(Dialogger& table) : m_table(table), m_was(table.bstreamkeepopen)
{
    // The one check of the run's start; its lookups check only the blocks they read.
    (void)m_table.sourceChanged();
    if (m_table.m_wholeTableRuns == 0)
        m_table.m_readFault.clear();
    m_table.bstreamkeepopen = true;
    ++m_table.m_wholeTableRuns;
}

DialoggerLookups::~DialoggerLookups()
{
    --m_table.m_wholeTableRuns;
    m_table.bstreamkeepopen = m_was;
    if (!m_was)
        m_table.bsholder.reset();
}

namespace {

// --- The TLK V3.0 byte layout ---------------------------------------------------
constexpr qint64 kHeaderSize = 20;
constexpr qint64 kRecordSize = 40;
constexpr qint64 kResRefOffset = 4;   // 16 bytes, zero-filled
constexpr qint64 kResRefSize = 16;
constexpr qint64 kTextOffsetField = 28;
constexpr qint64 kTextSizeField = 32;
constexpr qint64 kSoundLengthField = 36;  // 32-bit IEEE float
constexpr quint32 kFlagText = 1;
constexpr quint32 kFlagSoundRef = 2;
constexpr quint32 kFlagSoundLength = 4;
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();
// Text decoded past twice the string data may come from shared spans; this
// much more is allowed on top for tables that share texts on purpose.
constexpr qint64 kTextSlack = qint64(8) << 20;

// References above this name an entry of the custom table.
constexpr qint32 kCustomBase = 16777216;

// What the user is told once the opened file is no longer the table's.
QString changedOnDisk(const FileContent& known)
{
    return QStringLiteral("the talk table %1; reopen it").arg(known.changedOnDiskText());
}

const QString& badStrref()
{
    static const QString text = QStringLiteral("Bad Strref");
    return text;
}

struct Header {
    qint32 languageId = 0;
    qint32 stringCount = 0;
    qint32 dataOffset = 0;
};

bool sameWord(QByteArrayView bytes, const char* word)
{
    return QByteArrayView(bytes).compare(QByteArrayView(word, 4), Qt::CaseInsensitive) == 0;
}

// The header, when it is a TLK V3.0 header whose entry table and string-data
// offset lie inside the file.
std::optional<Header> parseHeader(QByteArrayView bytes, qint64 fileSize)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    if (!sameWord(bytes.sliced(0, 4), "TLK ") || !sameWord(bytes.sliced(4, 4), "V3.0"))
        return std::nullopt;
    ByteReader in(bytes);
    in.seek(8);
    Header h;
    h.languageId = in.readInt32();
    h.stringCount = in.readInt32();
    h.dataOffset = in.readInt32();
    if (h.stringCount < 0 || h.dataOffset < 0 || h.dataOffset > fileSize)
        return std::nullopt;
    if (kHeaderSize + kRecordSize * qint64(h.stringCount) > fileSize)
        return std::nullopt;
    return h;
}

// UTF-8 validity, fast over ASCII (sixteen bytes at a time) and two-byte
// characters; any longer sequence is checked on its own.
bool validUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        while (i + 16 <= n) {
            quint64 words[2];
            std::memcpy(words, p + i, 16);
            if ((words[0] | words[1]) & 0x8080808080808080ull)
                break;
            i += 16;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80)
                return false;
            i += 2;
            continue;
        }
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 1;
        if (length > n - i || !isValidUtf8(bytes.sliced(i, length)))
            return false;
        i += length;
    }
    return true;
}

struct TextSpan {
    qint64 start = 0;
    qint64 size = 0;
};

// Where an entry's text lies in a file of fileSize bytes, or nothing when it
// reaches outside.
std::optional<TextSpan> textSpan(QByteArrayView record, qint64 fileSize, qint64 dataOffset)
{
    const qint64 offset = qFromLittleEndian<qint32>(record.data() + kTextOffsetField);
    const qint64 size = qFromLittleEndian<qint32>(record.data() + kTextSizeField);
    if (offset < 0 || size < 0)
        return std::nullopt;
    const qint64 start = dataOffset + offset;
    if (start > fileSize || size > fileSize - start)
        return std::nullopt;
    return TextSpan{start, size};
}

// Texts starting before the text of the entry before them more often than this
// make whole-table work read the file whole rather than through windows.
constexpr qint64 kOutOfOrderLimit = 256;

// Calls `visit` with the text span of every entry 1..count-1 whose text flag is
// set and whose text lies inside the file, in entry order, until it answers
// false. Entry 0 is left out: the table never reads it and always writes
// "Bad Strref".
template <typename Visit>
void forEachTextSpan(Dialogger::Stream& in, qint64 count, qint64 dataOffset, Visit visit)
{
    QByteArray buffer;
    for (qint64 i = 1; i < count; ++i) {
        const QByteArrayView record =
            in.read(kHeaderSize + kRecordSize * i, kRecordSize, buffer, Dialogger::Stream::Part::Records);
        if (record.size() != kRecordSize)
            return;
        if (!(qFromLittleEndian<quint32>(record.data()) & kFlagText))
            continue;
        const std::optional<TextSpan> span = textSpan(record, in.size(), dataOffset);
        if (span && span->size > 0 && !visit(*span))
            return;
    }
}

// True when the texts lie so far out of entry order that a window over them
// would be refilled for most entries.
bool textsOutOfOrder(Dialogger::Stream& in, qint64 count, qint64 dataOffset)
{
    qint64 previous = 0;
    qint64 backwards = 0;
    forEachTextSpan(in, count, dataOffset, [&](const TextSpan& span) {
        if (span.start < previous)
            ++backwards;
        previous = span.start;
        return backwards <= kOutOfOrderLimit;
    });
    return backwards > kOutOfOrderLimit;
}

// True when every text of the table is valid UTF-8, decided without decoding
// any. Texts that reach outside the file are refused on lookup and do not
// count. At most `budget` bytes are checked: entries sharing long spans over
// and over make a damaged table that whole-table work refuses anyway.
bool textsAreUtf8(Dialogger::Stream& in, qint64 count, qint64 dataOffset, qint64 budget)
{
    bool utf8 = true;
    qint64 checked = 0;
    TextSpan last{-1, -1};
    QByteArray buffer;
    forEachTextSpan(in, count, dataOffset, [&](const TextSpan& span) {
        if (span.start == last.start && span.size == last.size)
            return true;
        last = span;
        checked += span.size;
        if (checked > budget)
            return false;
        const QByteArrayView bytes = in.read(span.start, span.size, buffer);
        // A text cut short by a file shrinking meanwhile reads as missing later.
        utf8 = bytes.size() != span.size || validUtf8(bytes);
        return utf8;
    });
    return utf8;
}

// Resrefs are resource names, ASCII in every real table; Windows-1252 both
// ways keeps any other byte as it was and never outgrows the 16-byte field.
QString decodeResRef(QByteArrayView bytes) { return Windows1252::decode(bytes); }

// Every line end (CR LF, CR or LF) becomes CR, the platform's line end. Done
// in place: the text was just decoded and is not shared.
QString toPlatformLineEnds(QString text)
{
    const qsizetype firstLf = text.indexOf(u'\n');
    if (firstLf < 0)
        return text;
    QChar* d = text.data();
    const qsizetype n = text.size();
    qsizetype out = firstLf;
    QChar previous = firstLf > 0 ? d[firstLf - 1] : QChar();
    for (qsizetype i = firstLf; i < n; ++i) {
        const QChar c = d[i];
        if (c != u'\n')
            d[out++] = c;
        else if (previous != u'\r')  // a CR LF keeps its CR only
            d[out++] = u'\r';
        previous = c;
    }
    text.truncate(out);
    return text;
}

// Every line end (CR LF, CR or LF) becomes CR LF, as files carry them.
QString toCrLf(QString text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

// How often long loops move the progress bar: about 100 to 1000 redraws.
qint64 progressStep(qint64 count)
{
    if (count <= 100)
        return 5;
    if (count <= 10000)
        return count / 100;
    return count / 1000;
}

// An entry-file name reduced to one safe file-name component: separators and
// control characters become "_", so a label never leads outside the folder.
QString safeFileName(QString name)
{
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F)
            c = u'_';
    }
    return name;
}

// Appends the text as UTF-8 with every line end (CR LF, CR or LF) as CR LF,
// encoding straight into the buffer.
void appendUtf8WithCrLf(QByteArray& out, QStringView text, QStringEncoder& encoder)
{
    auto append = [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        const qsizetype at = out.size();
        out.resize(at + piece.size() * 3);
        char* end = encoder.appendToBuffer(out.data() + at, piece);
        out.truncate(end - out.constData());
    };
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        append(text.sliced(start, i - start));
        out += "\r\n";
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    append(text.sliced(start));
}

// Appends encoded text whose line ends are CR (as the table holds them) with
// every CR made CR LF, as files carry them.
void appendWithCrLf(QByteArray& out, QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (!cr) {
            out.append(p, end - p);
            return;
        }
        out.append(p, cr - p);
        out.append("\r\n", 2);
        p = cr + 1;
    }
}

std::optional<FolderItem> chooseEntryFolder(const QString& title, const QString& prompt)
{
    Q_UNUSED(prompt)  // the folder chooser has no prompt line; the title says it
    FileDialogRequest request;
    request.title = title;
    request.startFolder = SpecialFolders::Desktop() + QStringLiteral("updatingscripts/tlkdata/");
    const std::optional<QString> chosen = Services::dialogs().chooseFolder(request);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return FolderItem(*chosen);
}

void put32(char* at, quint32 value) { qToLittleEndian<quint32>(value, at); }

} // namespace

Dialogger::Dialogger() = default;
Dialogger::~Dialogger() = default;

// --- Opening ------------------------------------------------------------------------

bool Dialogger::openTLKFile(const FolderItem& file)
{
    if (file.isNull())
        throw NilObjectException(QStringLiteral("Dialogger.openTLKFile: no file was given."));
    mInited = false;
    // The header alone: its counts are checked against the file's size, and
    // the texts are looked at only when the first one is wanted.
    std::unique_ptr<Stream> stream = Stream::open(file.path(), false);
    if (!stream)
        return false;
    QByteArray buffer;
    const QByteArrayView headerBytes = stream->read(0, std::min(kHeaderSize, stream->size()), buffer);
    if (!stream->readFailure().isEmpty()) {
        m_lastError = FileRead::unreadableMessage(file.path(), stream->readFailure());
        return false;
    }
    const std::optional<Header> header = parseHeader(headerBytes, stream->size());
    if (!header)
        return false;
    startSource(stream->size(), header->languageId, header->stringCount, header->dataOffset);
    // Entries are read from the file later: another program's change to it
    // from now on must stop the reading, not turn into texts.
    // The file is watched for writes from now on (and a small one digested
    // while the identity is still its bytes'; a larger one only where it
    // cannot be watched, on a thread of its own, so opening waits for no
    // hashing): a change of its metadata alone is then told from one of its
    // bytes.
    const std::optional<FileIdentity> identity = stream->identity();
    m_known = identity ? FileContent(file.path(), *identity, FileContent::Digest::NowIfSmall) : FileContent();
    m_fileChanged = false;
    m_sourceFault.clear();
    m_lastError.clear();
    m_memory.clear();
    m_fromMemory = false;
    m_deviceFileName.clear();
    strReadTLKFile = QFileInfo(file.path()).absoluteFilePath();
    mFile = file;
    bsholder.reset();
    return true;
}

QString Dialogger::openTLKFileForUser(const FolderItem& file)
{
    if (file.isNull())
        return QStringLiteral("No TLK file was named");
    const QString path = file.path();
    // Opened once first for its reason alone (missing, a folder, a pipe that
    // would wait for a writer, no permission), never waiting in the open.
    QString why;
    if (const int fd = FileRead::openRegular(path, &why); fd < 0)
        return QStringLiteral("TLK file %1 cannot be opened: %2").arg(path, why);
    else
        ::close(fd);
    if (!openTLKFile(file)) {
        // A read that failed says why; otherwise the reader answers only yes
        // or no: the file opens, so it is no table.
        if (!m_lastError.isEmpty())
            return m_lastError;
        return QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short").arg(path);
    }
    // The open's own reads (the texts looked at to settle their encoding)
    // must read: a table whose file fails there is refused, not shown empty.
    (void)textIsUtf8();
    return m_readFault;
}

bool Dialogger::openTLKFile(QIODevice& device)
{
    mInited = false;
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return false;
    if (!device.isReadable())
        return false;
    QByteArray bytes;
    if (const QString why = FileRead::readRest(device, bytes); !why.isEmpty()) {
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        m_lastError = FileRead::unreadableMessage(file ? file->fileName() : QStringLiteral("talk table"), why);
        return false;
    }
    const std::optional<Header> header = parseHeader(bytes, bytes.size());
    if (!header)
        return false;
    startSource(bytes.size(), header->languageId, header->stringCount, header->dataOffset);
    m_known = FileContent();
    m_fileChanged = false;
    m_sourceFault.clear();
    m_memory = bytes;
    m_fromMemory = true;
    const auto* fileDevice = qobject_cast<const QFileDevice*>(&device);
    m_deviceFileName = fileDevice ? QFileInfo(fileDevice->fileName()).fileName() : QString();
    mFile = FolderItem();
    bsholder.reset();
    return true;
}

void Dialogger::startSource(qint64 size, qint32 languageId, qint32 count, qint32 dataOffset)
{
    initTLKFile();
    intLanguageId = languageId;
    intStringCount = count;
    intEntriesOffset = dataOffset;
    m_sourceCount = count;
    m_sourceDataOffset = dataOffset;
    m_recordRead.assign(static_cast<size_t>(count), false);
    m_decodedBytes = 0;
    m_overBudget = false;
    m_textBudget = 2 * (size - dataOffset) + kTextSlack;
    m_encodingKnown = false;
    m_opened = true;
}

void Dialogger::initTLKFile()
{
    strReadTLKFile.clear();
    intLanguageId = 0;
    dictData.emplace();
    dictSoundRef.emplace();
    dictSoundLength.emplace();
    dictData->insert(0, badStrref());
    intHighestStoredOffset = 0;
    mInited = true;
    m_opened = false;
}

// --- Lookups ----------------------------------------------------------------------------

bool Dialogger::ensureStream()
{
    // A lookup on its own is an operation of the user's: a stream kept open
    // since an earlier one is checked first, since its blocks may hold bytes
    // of a file replaced meanwhile. Runs of lookups and whole-table work
    // check when they begin (and end), not per entry; every block read from
    // the file checks for itself.
    if (bsholder && bsholder->fileBacked() && m_wholeTableRuns == 0 && sourceChanged()) {
        bsholder.reset();
        return false;
    }
    if (!bsholder) {
        if (m_fromMemory)
            bsholder = Stream::over(m_memory);
        else if (!mFile.isNull() && !sourceChanged()) {
            QString why;
            bsholder = Stream::open(mFile.path(), bstreamkeepopen, m_known, &why);
            if (!bsholder)
                m_lastError = QStringLiteral("the talk table could not be opened again: ") + why;
        }
        if (bsholder && !m_fromMemory && m_known.isKnown() && m_known.differs(mFile.path(), bsholder->identity())) {
            bsholder.reset();
            noteSourceChanged();
        }
        if (!bsholder)
            return false;
        if (bstreamkeepopen) {
            // Many lookups follow: texts far out of entry order are read from
            // the file held whole, and the dictionary makes room for every
            // entry at once rather than rehashing all the way up.
            if (!bsholder->inMemory() && textsOutOfOrder(*bsholder, m_sourceCount, m_sourceDataOffset))
                bsholder->holdWhole();
            if (dictData)
                dictData->reserve(intStringCount, bsholder->size() - m_sourceDataOffset);
            if (dictSoundRef)
                dictSoundRef->reserve(intStringCount);
            if (dictSoundLength)
                dictSoundLength->reserve(intStringCount);
        }
    }
    if (!m_encodingKnown)
        settleEncoding();
    if (noteStreamFault(*bsholder) || m_fileChanged || (!m_encodingKnown && !m_readFault.isEmpty())) {
        // A stream that met a failed read is dropped: the next lookup reads anew.
        bsholder.reset();
        return false;
    }
    return true;
}

bool Dialogger::sourceChanged()
{
    if (m_fileChanged)
        return true;
    if (m_fromMemory || !m_known.isKnown() || mFile.isNull())
        return false;
    if (m_known.differs(mFile.path(), identityOf(mFile.path())))
        noteSourceChanged();
    return m_fileChanged;
}

void Dialogger::noteSourceChanged()
{
    m_fileChanged = true;
    if (m_sourceFault.isEmpty())
        m_sourceFault = changedOnDisk(m_known);
    m_lastError = m_sourceFault;
}

bool Dialogger::noteStreamFault(const Stream& in)
{
    if (in.changed()) {
        noteSourceChanged();
        return true;
    }
    if (in.readFailure().isEmpty())
        return false;
    // A failed read is no change of the file: this lookup (or run) fails with
    // the reason, and once the disk reads again lookups and saves work.
    m_readFault = FileRead::unreadableMessage(mFile.path(), in.readFailure());
    m_lastError = m_readFault;
    return true;
}

void Dialogger::requireSourceUnchanged()
{
    if (sourceChanged())
        throw IOException(m_sourceFault);
}

void Dialogger::settleEncoding()
{
    // A single lookup's stream reads exact pieces: the texts are looked at
    // through a stream of their own that reads in windows.
    std::unique_ptr<Stream> own;
    Stream* in = bsholder.get();
    if (!in || !in->bulk()) {
        own = Stream::open(mFile.path(), true, m_known);
        if (!own)
            return;
        if (textsOutOfOrder(*own, m_sourceCount, m_sourceDataOffset))
            own->holdWhole();
        in = own.get();
    }
    const bool utf8 = textsAreUtf8(*in, m_sourceCount, m_sourceDataOffset, m_textBudget);
    // Texts that could not all be looked at settle nothing: asked again later.
    if (noteStreamFault(*in))
        return;
    m_utf8 = utf8;
    m_encodingKnown = true;
}

bool Dialogger::textIsUtf8()
{
    if (!m_encodingKnown && m_opened && ensureStream())
        releaseStreamUnlessKept();
    return m_utf8;
}

void Dialogger::releaseStreamUnlessKept()
{
    if (!bstreamkeepopen)
        bsholder.reset();
}

bool Dialogger::GetStringForIndex(qint32 reference, QString& text)
{
    return lookUp(reference > kCustomBase ? reference - kCustomBase : reference, text);
}

QString Dialogger::GetStringForIndex(qint32 reference)
{
    QString text;
    return GetStringForIndex(reference, text) ? text : QString();
}

bool Dialogger::lookUp(qint32 index, QString& text)
{
    if (m_wholeTableRuns == 0)
        m_readFault.clear();
    if (dictData && dictData->contains(index)) {
        text = dictData->value(index);
        return true;
    }
    return readEntry(index, &text);
}

bool Dialogger::readEntry(qint32 index, QString* text)
{
    auto clearText = [text] {
        if (text)
            text->clear();
    };
    if (index < 0 || index >= intStringCount) {
        clearText();
        return false;
    }
    if (m_wholeTableRuns == 0)
        m_readFault.clear();
    if (!ensureStream())
        return false;

    // A read the stream refused because the file changed stops the lookups;
    // one that failed fails this lookup, and the next reads anew.
    auto failed = [&] {
        if (noteStreamFault(*bsholder) && !m_readFault.isEmpty())
            bsholder.reset();
        clearText();
        releaseStreamUnlessKept();
        return false;
    };
    QByteArray recordBuffer;
    const QByteArrayView fields = readRecord(index, recordBuffer);
    if (fields.size() != kRecordSize)
        return failed();  // the file changed under the table, or was written shorter since
    takeSoundFields(index, fields);
    const quint32 flags = qFromLittleEndian<quint32>(fields.data());
    if (!(flags & kFlagText)) {
        clearText();
        releaseStreamUnlessKept();
        return true;
    }
    const std::optional<TextSpan> span = textSpan(fields, bsholder->size(), m_sourceDataOffset);
    // Entries may share or overlap their texts; what is held in all stays
    // within a bound set by the string data, so a crafted table cannot fill
    // the memory with copies of one long span.
    if (span && m_decodedBytes + span->size > m_textBudget) {
        m_overBudget = true;
        clearText();
        releaseStreamUnlessKept();
        return false;
    }
    QByteArray textBuffer;
    const QByteArrayView bytes = span ? bsholder->read(span->start, span->size, textBuffer) : QByteArrayView();
    if (!span || bytes.size() != span->size)
        return failed();
    // Stored by the rule for texts read from the file (not empty, not "Bad
    // Strref"), as its bytes: a text is decoded only when it is asked for.
    // Only a text of 10 to 30 bytes can decode to "Bad Strref".
    QString decoded;
    const bool decodedNow = text || (bytes.size() >= 10 && bytes.size() <= 30);
    if (decodedNow)
        decoded = toPlatformLineEnds(TalkTexts::decode(bytes, m_utf8));
    const bool keep = !bytes.isEmpty()
        && (!decodedNow || decoded.size() != badStrref().size()
            || decoded.compare(badStrref(), Qt::CaseInsensitive) != 0);
    if (dictData && keep) {
        dictData->insertEncoded(index, bytes, m_utf8);
        noteStored(index);
        m_decodedBytes += span->size;
    }
    if (text)
        *text = std::move(decoded);
    releaseStreamUnlessKept();
    return true;
}

QByteArrayView Dialogger::readRecord(qint32 index, QByteArray& buffer)
{
    const qint64 record = kHeaderSize + kRecordSize * qint64(index);
    if (index < 0 || index >= m_sourceCount || record + kRecordSize > bsholder->size())
        return {};
    const QByteArrayView fields = bsholder->read(record, kRecordSize, buffer, Stream::Part::Records);
    if (fields.size() == kRecordSize && static_cast<size_t>(index) < m_recordRead.size())
        m_recordRead[static_cast<size_t>(index)] = true;
    return fields;
}

void Dialogger::takeSoundFields(qint32 index, QByteArrayView fields)
{
    // A sound value already held (an edit, or an earlier read) wins over the file's.
    ByteReader in(fields);
    const quint32 flags = in.readUInt32();
    if ((flags & kFlagSoundRef) && dictSoundRef && !dictSoundRef->contains(index)) {
        QByteArrayView field = fields.sliced(kResRefOffset, kResRefSize);
        const qsizetype nul = field.indexOf('\0');
        if (nul >= 0)
            field = field.first(nul);
        const QString resref = decodeResRef(field).trimmed();
        if (!resref.isEmpty())
            saveSoundRefToDictionary(index, resref, true);
    }
    if ((flags & kFlagSoundLength) && dictSoundLength && !dictSoundLength->contains(index)) {
        in.seek(kSoundLengthField);
        saveSoundLengthToDictionary(index, double(in.readSingle()), true);
    }
}

void Dialogger::requireTextsWithinBound() const
{
    if (m_overBudget) {
        throw UnsupportedFormatException(
            QStringLiteral("The talk table %1 is damaged: its entries point at the same texts over and over, far more text "
                           "than the file holds, so it cannot be read whole.")
                .arg(strReadTLKFile.isEmpty() ? m_deviceFileName : strReadTLKFile));
    }
}

QString Dialogger::GetResRefForIndex(qint32 index) const
{
    return dictSoundRef ? dictSoundRef->value(index) : QString();
}

double Dialogger::GetSoundLengthForIndex(qint32 index) const
{
    return dictSoundLength ? dictSoundLength->value(index, 0.0) : 0.0;
}

void Dialogger::ReadAllIntoDictionary()
try {
    if (!mInited || !m_opened || sourceChanged())
        return;
    if (m_wholeTableRuns == 0)
        m_readFault.clear();
    ++m_wholeTableRuns;
    const auto runEnds = qScopeGuard([this] { --m_wholeTableRuns; });
    if (!dictData) {
        dictData.emplace();
        dictData->insert(0, badStrref());
    }
    const qint64 n = intStringCount;
    const qint64 step = progressStep(n);
    if (ProgressBarDisplay) {
        ProgressBarDisplay->setVisible(true);
        ProgressBarDisplay->setMaximum(n * 3 / 2);
    }
    bstreamkeepopen = true;
    QByteArray recordBuffer;
    // A read that fails ends the run: what it read is not the whole table.
    for (qint64 i = 1; i < n && !m_overBudget && !m_fileChanged && m_readFault.isEmpty(); ++i) {
        if (i % step == 0 && ProgressBarDisplay)
            ProgressBarDisplay->setValue(i);
        const auto index = static_cast<qint32>(i);
        if (dictData->contains(index)) {
            // A text set without a lookup (an edit) still takes its sound
            // resref and length from the file's own record.
            if (static_cast<size_t>(index) < m_recordRead.size() && !m_recordRead[static_cast<size_t>(index)]
                && ensureStream()) {
                const QByteArrayView fields = readRecord(index, recordBuffer);
                if (fields.size() == kRecordSize)
                    takeSoundFields(index, fields);
                else
                    (void)noteStreamFault(*bsholder);
            }
            continue;
        }
        // By index, not by reference: a table above 16777216 entries keeps its tail.
        (void)readEntry(index, nullptr);
    }
    bsholder.reset();
    bstreamkeepopen = false;
    if (ProgressBarDisplay)
        ProgressBarDisplay->setVisible(false);
    requireTextsWithinBound();
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("Dialogger.ReadAllIntoDictionary"));
}

qint32 Dialogger::ConvertOffset(qint32 reference, const QString& kind)
{
    if (kind.compare(u"Custom", Qt::CaseInsensitive) == 0)
        return reference <= kCustomBase ? reference + kCustomBase : reference;
    return reference > kCustomBase ? reference - kCustomBase : reference;
}

// --- Storing ------------------------------------------------------------------------------

void Dialogger::noteStored(qint32 index)
{
    intHighestStoredOffset = std::max(intHighestStoredOffset, index);
    intCurrentIndex = index;
}

void Dialogger::saveStringValueToDictionary(qint32 index, const QString& text, bool readFromFile)
{
    cascading(QStringLiteral("Dialogger.saveStringValueToDictionary"), [&] {
        if (!dictData)
            return;
        if (readFromFile && (text.isEmpty() || index < 0 || text.compare(badStrref(), Qt::CaseInsensitive) == 0))
            return;
        dictData->insert(index, text);
        noteStored(index);
    });
}

void Dialogger::saveSoundRefToDictionary(qint32 index, const QString& resref, bool readFromFile)
{
    cascading(QStringLiteral("Dialogger.saveSoundRefToDictionary"), [&] {
        if (!dictSoundRef)
            return;
        if (readFromFile && (resref.isEmpty() || index < 0 || resref.compare(badStrref(), Qt::CaseInsensitive) == 0))
            return;
        dictSoundRef->insert(index, resref);
        noteStored(index);
    });
}

void Dialogger::saveSoundLengthToDictionary(qint32 index, double length, bool readFromFile)
{
    cascading(QStringLiteral("Dialogger.saveSoundLengthToDictionary"), [&] {
        if (!dictSoundLength)
            return;
        if (readFromFile && (!(length > 0) || index < 0))
            return;
        dictSoundLength->insert(index, length);
        noteStored(index);
    });
}

// --- Progress -----------------------------------------------------------------------------

void Dialogger::setProgessBar(ProgressBar* bar)
{
    ProgressBarDisplay = bar;
}

void Dialogger::unsetProgessBar()
{
    // Detaching twice, or without a bar, is harmless rather than an error.
    if (ProgressBarDisplay)
        ProgressBarDisplay->setVisible(false);
    ProgressBarDisplay = nullptr;
}

// --- Writing --------------------------------------------------------------------------------

bool Dialogger::writeTLKImage(bool fileForm, QIODevice& out)
{
    const qint64 highest = intHighestStoredOffset;
    const qint64 records = highest + (fileForm ? 2 : 1);
    const qint64 dataOffset = kHeaderSize + kRecordSize * records;
    // Offsets and sizes are signed 32-bit fields: refuse what they cannot hold
    // before writing anything.
    if (dataOffset > kInt32Max)
        return false;
    const qint64 step = progressStep(intStringCount);
    ProgressBar* const bar = fileForm ? ProgressBarDisplay : nullptr;
    if (bar) {
        bar->setVisible(true);
        bar->setMaximum(2 * highest);
    }
    qint64 nextProgress = 0;  // the next index whose progress is due
    auto progressUpTo = [&](qint64 index) {
        for (; bar && nextProgress <= index; nextProgress += step)
            bar->setValue(nextProgress + highest);
    };

    // Records and texts are both made in index order, each into a piece of
    // its own that goes to its place in the file when full: the new file is
    // never held whole in memory.
    constexpr qint64 kPieceSize = qint64(256) << 10;
    QByteArray recordPiece;
    QByteArray textPiece;
    recordPiece.reserve(std::min(kPieceSize, kRecordSize * records) + kRecordSize);
    qint64 recordsAt = kHeaderSize;  // where recordPiece goes
    qint64 textsAt = dataOffset;     // where textPiece goes
    auto flush = [&out](QByteArray& piece, qint64& at) {
        if (piece.isEmpty())
            return true;
        if (!out.seek(at) || out.write(piece) != piece.size())
            return false;
        at += piece.size();
        piece.resize(0);  // keeps its memory for the next piece
        return true;
    };
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (qint64 i = 0; i < records; ++i) {
        progressUpTo(i);
        char record[kRecordSize] = {};
        quint32 flags = 0;
        const auto index = static_cast<qint32>(i);
        if (i <= highest && dictSoundRef) {
            const QString* resref = dictSoundRef->find(index);
            if (resref && !resref->isEmpty()) {
                QByteArray field = Windows1252::encode(*resref);
                field.truncate(kResRefSize);  // the field holds 16 bytes
                std::memcpy(record + kResRefOffset, field.constData(), size_t(field.size()));
                flags |= kFlagSoundRef;
            }
        }
        if (i <= highest && dictSoundLength) {
            if (const double* length = dictSoundLength->find(index)) {
                qToLittleEndian<float>(static_cast<float>(*length), record + kSoundLengthField);
                flags |= kFlagSoundLength;
            }
        }
        const TalkTexts::Entry text = i <= highest && dictData ? dictData->entry(index) : TalkTexts::Entry();
        const bool encodedAsWritten = text.present && !text.text && dictData->encodedUtf8() == m_utf8;
        // A text read from the file and written in its own encoding is copied
        // as its bytes, its CR line ends made CR LF; any other is encoded.
        std::optional<QString> decoded;
        if (text.present && !text.text && !encodedAsWritten)
            decoded = TalkTexts::decode(text.encoded, dictData->encodedUtf8());
        const QString* asText = text.text ? text.text : decoded ? &*decoded : nullptr;
        if (encodedAsWritten ? !text.encoded.isEmpty() : asText && !asText->isEmpty()) {
            const qint64 start = textsAt - dataOffset + textPiece.size();
            if (encodedAsWritten) {
                appendWithCrLf(textPiece, text.encoded);
            } else if (m_utf8) {
                appendUtf8WithCrLf(textPiece, *asText, utf8);
            } else {
                const QString crLf = toCrLf(*asText);
                if (!Windows1252::canEncode(crLf)) {
                    if (bar)
                        bar->setVisible(false);
                    throw UnsupportedFormatException(
                        QStringLiteral("The talk table cannot be saved: entry %1 holds characters the table's "
                                       "Windows-1252 text cannot store (\"%2\"). Nothing was written.")
                            .arg(index)
                            .arg(crLf.size() > 40 ? crLf.left(40) + QStringLiteral("...") : crLf));
                }
                textPiece += Windows1252::encode(crLf);
            }
            const qint64 end = textsAt - dataOffset + textPiece.size();
            if (end > kInt32Max)
                return false;
            put32(record + kTextOffsetField, static_cast<quint32>(start));
            put32(record + kTextSizeField, static_cast<quint32>(end - start));
            flags |= kFlagText;
            if (textPiece.size() >= kPieceSize && !flush(textPiece, textsAt))
                return false;
        }
        put32(record, flags);
        recordPiece.append(record, kRecordSize);
        if (recordPiece.size() >= kPieceSize && !flush(recordPiece, recordsAt))
            return false;
    }
    if (!flush(recordPiece, recordsAt) || !flush(textPiece, textsAt))
        return false;

    char header[kHeaderSize];
    std::memcpy(header, "TLK V3.0", 8);
    put32(header + 8, static_cast<quint32>(intLanguageId));
    put32(header + 12, static_cast<quint32>(highest + 1));
    put32(header + 16, static_cast<quint32>(dataOffset));
    return out.seek(0) && out.write(header, kHeaderSize) == kHeaderSize;
}

bool Dialogger::writeTLKFileTo(const QString& path, bool fileForm)
{
    // The target is replaced only once the new file is complete; a refusal
    // part-way (an exception included) leaves it untouched.
    const WholeFileSave::Result saved = WholeFileSave::save(path, [&](QIODevice& out) {
        // A failed write is reported with the system's reason instead.
        return writeTLKImage(fileForm, out) ? QString()
                                            : QStringLiteral("the table is too large for the format's 32-bit offsets");
    });
    if (!saved) {
        m_lastError = QStringLiteral("The talk table could not be saved. ") + saved.message;
        // Its old content put back over the opened file, the table reads it
        // as before, under the times the writes gave it.
        if (const std::optional<FileIdentity> held = m_known.identity(); !m_fromMemory && held) {
            if (const std::optional<FileIdentity> now = saved.heldAfterFailure(held); now && now != held) {
                m_known = m_known.sameBytesAs(*now);
                bsholder.reset();
            }
        }
        return false;
    }
    m_savedIdentity = saved.identity;
    return true;
}

void Dialogger::afterWriteTo(bool sameAsSource, qint64 dataOffset)
{
    intEntriesOffset = static_cast<qint32>(dataOffset);
    if (!sameAsSource)
        return;
    // The opened file was replaced: later lookups of entries not held in memory
    // must follow the new layout, not the old one.
    bsholder.reset();
    m_known = m_savedIdentity ? FileContent(mFile.path(), *m_savedIdentity, FileContent::Digest::NowIfSmall)
                              : FileContent();
    m_sourceCount = intHighestStoredOffset + 1;
    m_sourceDataOffset = dataOffset;
    // Everything the new file holds came from the table in memory.
    m_recordRead.assign(static_cast<size_t>(m_sourceCount), true);
}

bool Dialogger::WriteTLKFile(const FolderItem& file)
try {
    if (file.isNull())
        throw NilObjectException(QStringLiteral("Dialogger.WriteTLKFile: no file was given."));
    if (!dictData && !dictSoundRef && !dictSoundLength) {
        m_lastError = QStringLiteral("it holds no table: none was opened or started");
        return false;
    }
    ReadAllIntoDictionary();
    if (!m_encodingKnown && m_opened && ensureStream())
        bsholder.reset();
    // Entries read from a file another program changed are not this table's,
    // and entries that could not be read are not empty: nothing is written.
    if (sourceChanged())
        return false;
    if (!m_readFault.isEmpty() || (!m_encodingKnown && m_opened)) {
        if (!m_readFault.isEmpty())
            m_lastError = m_readFault;
        return false;
    }
    const QFileInfo target(file.path());
    const bool sameAsSource = !m_fromMemory && !mFile.isNull() && target.exists()
        && target.canonicalFilePath() == QFileInfo(mFile.path()).canonicalFilePath();
    if (!writeTLKFileTo(file.path(), true))
        return false;
    afterWriteTo(sameAsSource, kHeaderSize + kRecordSize * (qint64(intHighestStoredOffset) + 2));
    return true;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("Dialogger.WriteTLKFile"));
}

bool Dialogger::WriteTLKFile(const QString& path)
{
    Q_UNUSED(path)
    if (!dictData || !dictSoundRef || !dictSoundLength)
        return false;
    // Beside the application while that folder is the user's, else in their data folder.
    const QString target = SpecialFolders::PerUserFolders() + QStringLiteral("temp.tlk");
    const QFileInfo info(target);
    const bool sameAsSource = !m_fromMemory && !mFile.isNull() && info.exists()
        && info.canonicalFilePath() == QFileInfo(mFile.path()).canonicalFilePath();
    if (!writeTLKFileTo(target, false))
        return false;
    afterWriteTo(sameAsSource, kHeaderSize + kRecordSize * (qint64(intHighestStoredOffset) + 1));
    return true;
}

// --- Entry files and difference ---------------------------------------------------------------

void Dialogger::saveTalkEntryToFile(qint32 reference, const FolderItem& folder, const QString& name)
try {
    QString fileName = QString::number(reference);
    if (!name.isEmpty())
        fileName += u'.' + name;
    fileName += QStringLiteral(".en.upt");
    fileName = safeFileName(fileName);
    if (folder.isNull() || !folder.Directory())
        return;
    // Whole-table runs check the file before and after; a single entry file
    // checks it here.
    if (m_wholeTableRuns == 0)
        requireSourceUnchanged();
    QString text;
    if (!GetStringForIndex(reference, text)) {
        if (m_fileChanged)
            throw IOException(m_sourceFault);
        if (!m_readFault.isEmpty())
            throw ReadFailure(m_readFault);
        return;
    }
    const QString path = QDir(folder.path()).filePath(fileName);
    if (const WholeFileSave::Result saved = WholeFileSave::save(path, toCrLf(text).toUtf8()); !saved)
        throw IOException(QStringLiteral("The entry file could not be written. ") + saved.message);
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("Dialogger.saveTalkEntryToFile"));
}

void Dialogger::saveEntryFilesWhere(const FolderItem& folder, const QString& title, const QString& prompt,
                                    const std::function<bool(qint32 index, const QString& text)>& wanted,
                                    Dialogger* other)
{
    // Entries that a changed file cannot give would be left out unnoticed.
    requireSourceUnchanged();
    if (other)
        other->requireSourceUnchanged();
    FolderItem target = folder;
    if (target.isNull()) {
        const std::optional<FolderItem> chosen = chooseEntryFolder(title, prompt);
        if (!chosen)
            return;
        target = *chosen;
    }
    const qint64 count = intStringCount;
    const qint64 step = progressStep(count);
    if (ProgressBarDisplay) {
        ProgressBarDisplay->setVisible(true);
        ProgressBarDisplay->setMaximum(count);
    }
    const DialoggerLookups run(*this);
    for (qint64 i = 0; i <= count; ++i) {
        const qint32 index = static_cast<qint32>(i);
        const QString text = GetStringForIndex(index);
        const bool write = !text.isEmpty() && wanted(index, text);
        // Stopped before writing: a lookup refused on either table leaves
        // nothing to compare or write.
        if (m_overBudget || (other && other->m_overBudget) || m_fileChanged || (other && other->m_fileChanged))
            break;
        // An entry that could not be read is not an empty one: the files stop here, with the reason.
        if (!m_readFault.isEmpty())
            throw ReadFailure(m_readFault);
        if (other && !other->m_readFault.isEmpty())
            throw ReadFailure(other->m_readFault);
        if (write)
            saveTalkEntryToFile(index, target, QString());
        if (ProgressBarDisplay && i % step == 0)
            ProgressBarDisplay->setValue(i);
    }
    requireTextsWithinBound();
    if (other)
        other->requireTextsWithinBound();
    requireSourceUnchanged();
    if (other)
        other->requireSourceUnchanged();
}

void Dialogger::SaveAllEntries(const FolderItem& folder, const QString& tag)
try {
    Q_UNUSED(tag)
    saveEntryFilesWhere(folder, QStringLiteral("Select Folder To Save Tlk Entries"),
                        QStringLiteral("Select a target folder to save tlk entries to."),
                        [](qint32, const QString&) { return true; });
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("Dialogger.SaveAllEntries"));
}

void Dialogger::Diff(Dialogger* other, const FolderItem& folder, const QString& tag)
{
    Q_UNUSED(tag)
    if (!other)
        return;
    const DialoggerLookups otherRun(*other);
    saveEntryFilesWhere(folder, QStringLiteral("Select Folder To Save Tlk Differences"),
                        QStringLiteral("Select a target folder to save tlk differences to."),
                        [other](qint32 index, const QString& mine) {
                            return mine.compare(other->GetStringForIndex(index), Qt::CaseInsensitive) != 0;
                        },
                        other);
}

// --- SQL export ---------------------------------------------------------------------------------

bool Dialogger::saveSQLFile(const FolderItem& file)
try {
    const QString tableFileName = !mFile.isNull() ? mFile.Name() : m_deviceFileName;
    if (tableFileName.isEmpty() || file.isNull())
        return false;
    // Only the game's own table ("dialog.tlk") keeps plain ids; any other table's
    // entries are exported under their custom-table references.
    const qsizetype point = tableFileName.lastIndexOf(u'.');
    const bool gameTable = point >= 0 && tableFileName.first(point).compare(u"dialog", Qt::CaseInsensitive) == 0;
    const qint64 idBase = gameTable ? 0 : kCustomBase;
    // Entries that a changed file cannot give would be left out, and the
    // script would pass for the whole table.
    if (sourceChanged())
        return false;

    QByteArray script = SqlScript::preamble();
    script += "CREATE TABLE dialog (\r\n";
    script += "`dl_dlid` int(11)  default NULL,`LABEL` longtext default NULL,\r\n";
    script += "UNIQUE KEY  (`dl_dlid`)\r\n";
    script += SqlScript::tableOptions();
    const DialoggerLookups run(*this);
    for (qint64 i = 1; i <= qint64(intStringCount) && !m_overBudget && !m_fileChanged && m_readFault.isEmpty();
         ++i) {
        const QString text = GetStringForIndex(static_cast<qint32>(i));
        if (text.isEmpty() || text == u"****")
            continue;
        script += "\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('";
        script += QByteArray::number(i + idBase);
        script += "', ";
        // Line breaks leave as LF, the database's line end.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        script += SqlScript::textLiteral(lines).toUtf8();
        script += ");";
    }
    requireTextsWithinBound();
    if (sourceChanged() || !m_readFault.isEmpty())
        return false;
    if (const WholeFileSave::Result saved = WholeFileSave::save(file.path(), script); !saved) {
        m_lastError = QStringLiteral("The SQL file could not be written. ") + saved.message;
        return false;
    }
    return true;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("Dialogger.saveSQLFile"));
}

} // namespace wg
