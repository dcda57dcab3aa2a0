#include "filesystem/Hosts.h"

#include "foundation/BugReporterModule.h"
#include "platform/FileRead.h"
#include "platform/PrivilegedReplace.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"
#include "web/DNSModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <cerrno>
#include <cstring>

namespace wg {

namespace {

bool isAsciiLetterOrNumber(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isAsciiHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The fields of a line's part before its first "#": runs of characters other
// than blank and TAB. Fills at most `count` views and returns how many it found
// (up to `count`).
int fieldsOf(QByteArrayView line, QByteArrayView* out, int count)
{
    const qsizetype hash = line.indexOf('#');
    const QByteArrayView head = hash < 0 ? line : line.first(hash);
    int found = 0;
    qsizetype i = 0;
    const qsizetype n = head.size();
    while (i < n && found < count) {
        while (i < n && isBlank(head[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !isBlank(head[i]))
            ++i;
        out[found++] = head.sliced(start, i - start);
    }
    return found;
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

} // namespace

namespace {
// White space splits a hosts line into fields (the system's resolver takes
// every kind, vertical tab and form feed too) and "#" starts a comment;
// neither may reach a field, nor may any other control character.
bool hasSpaceOrControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == u'#')
            return true;
    }
    return false;
}
} // namespace

bool Hosts::IsValidAddress(const QString& text)
{
    if (text.isEmpty())
        return true;
    if (hasSpaceOrControl(text) || text.size() > 45)
        return false;
    // QHostAddress trims white space and takes short IPv4 forms ("127.1");
    // a hosts line needs the plain dotted form, so it must read back as typed.
    QHostAddress address;
    if (!address.setAddress(text))
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return address.toString() == text;
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    for (const QChar c : text) {
        if (!isAsciiHexDigit(c.unicode()) && c != u':' && c != u'.')
            return false;
    }
    return true;
}

bool Hosts::IsValidHostName(const QString& text)
{
    if (text.isEmpty() || text.size() > 253 || hasSpaceOrControl(text))
        return false;
    for (const QStringView label : QStringView(text).split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            if (!isAsciiLetterOrNumber(u) && u != u'-' && u != u'_')
                return false;
        }
    }
    return true;
}

namespace {
// Cuts `text` at CR LF, CR or LF and hands each line's start and length to `add`.
template <class Add>
void forEachLine(const QByteArray& text, qsizetype& count, Add&& add)
{
    count = 0;
    if (text.isEmpty())
        return;
    const char* data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        add(data + start, i - start);
        ++count;
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    add(data + start, n - start);
    ++count;
}

qsizetype lineCount(const QByteArray& text)
{
    qsizetype count = 0;
    forEachLine(text, count, [](const char*, qsizetype) {});
    return count;
}
} // namespace

QList<QByteArray> Hosts::splitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    lines.reserve(lineCount(text));
    qsizetype count = 0;
    forEachLine(text, count, [&lines](const char* data, qsizetype size) { lines.append(QByteArray(data, size)); });
    return lines;
}

bool Hosts::namesHost(QByteArrayView line, QByteArrayView host)
{
    QByteArrayView fields[2];
    return fieldsOf(line, fields, 2) == 2 && equalsIgnoringCase(fields[1], host);
}

void Hosts::ReadLine(QByteArrayView line)
{
    ClearLine();
    sCurrentLine = line.toByteArray();
    const qsizetype hash = line.indexOf('#');
    // A "#" with nothing after it is no comment: rewriting the line drops it.
    if (hash >= 0 && hash + 1 < line.size())
        sLineComment = line.sliced(hash).toByteArray();
    QByteArrayView fields[3];
    const int count = fieldsOf(line, fields, 2);
    if (count >= 1)
        sLineIPAddress = fields[0].toByteArray();
    if (count >= 2) {
        sLineHost = fields[1].toByteArray();
        // The aliases: every further field, joined by one TAB.
        const QByteArrayView head = hash < 0 ? line : line.first(hash);
        const qsizetype after = (fields[1].data() - line.data()) + fields[1].size();
        QByteArrayView rest = head.sliced(after);
        QByteArrayView one[1];
        while (fieldsOf(rest, one, 1) == 1) {
            if (!sLineAliases.isEmpty())
                sLineAliases += SPACER();
            sLineAliases.append(one[0]);
            rest = rest.sliced((one[0].data() - rest.data()) + one[0].size());
        }
    }
}

QByteArray Hosts::WriteLine()
{
    QByteArray address = sLineIPAddress;
    if (address.isEmpty() && (!sLineHost.isEmpty() || !sLineAliases.isEmpty()))
        address = QByteArrayLiteral("127.0.0.1");
    QByteArray line;
    for (const QByteArray* part : {&address, &sLineHost, &sLineAliases, &sLineComment}) {
        if (part->isEmpty())
            continue;
        if (!line.isEmpty())
            line += SPACER();
        line += *part;
    }
    sCurrentLine = line;
    return line;
}

void Hosts::ClearLine()
{
    sLineComment.clear();
    sLineIPAddress.clear();
    sLineHost.clear();
    sLineAliases.clear();
    sCurrentLine.clear();
}

void Hosts::Load()
{
    cascading(QStringLiteral("Hosts.Load"), [&] {
        sHostsText.clear();
        m_buffer.clear();
        m_unreadable = false;
        const QString path = hosts_getHostsFile();
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            FileRead::Whole file = FileRead::readWhole(path);
            m_readFailure = file.error;
            if (file) {
                // The lines point into the buffer kept by this object; an edited
                // line gets storage of its own. No allocation per line.
                m_buffer = std::move(file.bytes);
                // Room for the lines Set may add without moving the list.
                sHostsText.reserve(lineCount(m_buffer) + 16);
                qsizetype count = 0;
                forEachLine(m_buffer, count, [this](const char* data, qsizetype size) {
                    sHostsText.append(QByteArray::fromRawData(data, size));
                });
            } else
                m_unreadable = true;
        }
        bModified = false;
        ClearLine();
    });
}

QByteArray Hosts::text() const
{
    qsizetype size = 0;
    for (const QByteArray& line : sHostsText)
        size += line.size() + 1;
    QByteArray joined;
    joined.reserve(size);
    for (qsizetype i = 0; i < sHostsText.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += sHostsText[i];
    }
    return joined;
}

void Hosts::Save()
{
    cascading(QStringLiteral("Hosts.Save"), [&] { hosts_WriteHostsFile(); });
}

void Hosts::Set(const QString& ip, const QString& host, const QString& comment)
{
    cascading(QStringLiteral("Hosts.Set"), [&] {
        if (!IsValidAddress(ip) || !IsValidHostName(host))
            throw UnsupportedFormatException(QStringLiteral("Hosts file: \"") + ip + QStringLiteral("\" is not an IP "
                                             "address or \"") + host + QStringLiteral("\" is not a host name"));
        const QByteArray ipBytes = ip.toUtf8();
        const QByteArray hostBytes = host.toUtf8();
        const qsizetype last = sHostsText.size() - 1;
        bool found = false;
        bool changed = false;
        ClearLine();
        for (qsizetype i = 0; i <= last; ++i) {
            if (!namesHost(sHostsText[i], hostBytes))
                continue;
            found = true;
            ReadLine(sHostsText[i]);
            if (!equalsIgnoringCase(sLineIPAddress, ipBytes)) {
                sLineIPAddress = ipBytes;
                sLineHost = hostBytes;
                changed = true;
            }
            // A matching line is always rewritten in the written form.
            sHostsText[i] = WriteLine();
        }
        ClearLine();
        if (!found) {
            sLineIPAddress = ipBytes;
            sLineHost = hostBytes;
            sLineComment = comment.toUtf8();
            sHostsText.append(WriteLine());
            changed = true;
        }
        if (changed)
            bModified = true;
    });
}

QString Hosts::FindIPForHost(const QString& host)
{
    return cascading(QStringLiteral("Hosts.FindIPForHost"), [&] {
        const QByteArray hostBytes = host.toUtf8();
        for (const QByteArray& line : std::as_const(sHostsText)) {
            if (namesHost(line, hostBytes)) {
                ReadLine(line);
                return QString::fromUtf8(sLineIPAddress);
            }
        }
        return QString();
    });
}

void Hosts::Remove(const QString& host)
{
    cascading(QStringLiteral("Hosts.Remove"), [&] {
        const QByteArray hostBytes = host.toUtf8();
        ClearLine();
        const qsizetype removed =
            sHostsText.removeIf([&](const QByteArray& line) { return namesHost(line, hostBytes); });
        ClearLine();
        if (removed > 0)
            bModified = true;
    });
}

QString Hosts::hosts_getHostsFile() { return SpecialFolders::HostsFile(); }

QString Hosts::hosts_getBackupVersion()
{
    // The user's own data folder: an install the user may not write (root's)
    // still gets its backup, and no user reads another's.
    const QString folder = SpecialFolders::UserData() + QStringLiteral("backup/");
    if (!QDir().mkpath(folder)) {
        const int error = errno;
        throw IOException(QStringLiteral("The hosts file was not changed: the folder for its backup copy, ") + folder +
                          QStringLiteral(", could not be made: ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    return folder + QStringLiteral("hosts");
}

namespace {
bool g_forcePrivileged = false;
} // namespace

void Hosts::setForcePrivileged(bool force) { g_forcePrivileged = force; }

bool Hosts::hosts_MayWrite(const QString& path) const
{
    if (g_forcePrivileged)
        return false;
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        return false;
    return QFileInfo(info.absolutePath()).isWritable();
}

bool Hosts::writeText(QIODevice& out) const
{
    constexpr qsizetype kSlice = 256 * 1024;
    QByteArray slice;
    slice.reserve(kSlice + 1024);
    for (qsizetype i = 0; i < sHostsText.size(); ++i) {
        if (i > 0)
            slice += '\n';
        slice += sHostsText[i];
        if (slice.size() >= kSlice) {
            if (out.write(slice) != slice.size())
                return false;
            slice.resize(0);
        }
    }
    return out.write(slice) == slice.size();
}

void Hosts::hosts_WriteHostsFile()
{
    cascading(QStringLiteral("Hosts.hosts_WriteHostsFile"), [&] {
        const QString path = hosts_getHostsFile();
        if (path.isEmpty())
            return;
        if (m_unreadable)
            throw IOException(QStringLiteral("The hosts file ") + path +
                              QStringLiteral(" exists but could not be read; it is left as it is: ") + m_readFailure);
        const QString backup = hosts_getBackupVersion();
        // The backup keeps the file as it was before the program first wrote
        // it; it is itself written whole or not at all, and without it the
        // file is not changed.
        if (!QFileInfo::exists(backup) && QFileInfo(path).isFile()) {
            // The copy is of every byte, or none is made.
            const FileRead::Whole old = FileRead::readWhole(path);
            if (!old)
                throw IOException(QStringLiteral("The hosts file ") + path +
                                  QStringLiteral(" was not changed: it could not be read for its backup copy: ") +
                                  old.error);
            const FileReplace::Result copied = FileReplace::replace(FileReplace::resolvedTarget(backup), old.bytes,
                                                                    FileReplace::InPlace::Refused);
            if (!copied.ok)
                throw IOException(QStringLiteral("The hosts file ") + path +
                                  QStringLiteral(" was not changed: its backup copy could not be made: ") +
                                  copied.message);
        }
        const FileReplace::InPlace inPlace =
            QFileInfo::exists(backup) ? FileReplace::InPlace::AllowedBackupExists : FileReplace::InPlace::Refused;
        if (!hosts_MayWrite(path) || !hosts_WriteDirect(path, inPlace))
            hosts_WritePrivileged(path, inPlace);
        // Names this program looked up may now resolve elsewhere.
        DNSModule::ResetDNSCache();
    });
}

bool Hosts::hosts_WriteDirect(const QString& path, FileReplace::InPlace inPlace) const
{
    const FileReplace::Result result = FileReplace::replace(
        FileReplace::resolvedTarget(path),
        [this](QIODevice& out) { return writeText(out) ? QString() : out.errorString(); }, inPlace);
    if (result.ok)
        return true;
    // A folder this user may not write: the privileged route creates the
    // temporary file there instead.
    if (result.permissionDenied())
        return false;
    throw IOException(QStringLiteral("The hosts file ") + path + QStringLiteral(" could not be written: ") +
                      result.message);
}

void Hosts::hosts_WritePrivileged(const QString& path, FileReplace::InPlace inPlace) const
{
    // Replaced by the Tools folder's helper with administrator rights; a
    // failure has been shown to the user and leaves the old file whole.
    (void)PrivilegedReplace::replace(path, text(), inPlace, PrivilegedReplace::Wait::KeepingEventsRunning);
}

} // namespace wg
