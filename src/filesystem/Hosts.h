#pragma once

#include "platform/FileReplace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class QIODevice;

namespace wg {

// The system hosts file ("address host alias... # comment" lines) as a list of
// lines, for pointing host names at an address and taking them away again.
//
// The file is kept as bytes: a line that no operation changes is written
// back byte for byte, in whatever character set it has; only line ends become
// LF. A line is rewritten (fields joined by one TAB) only when it names the
// host an operation is about, that is when its second field equals the host
// ignoring ASCII letter case; aliases are never compared.
//
// Before the first write, one copy of the file goes to "backup/hosts" in the
// user's data folder (SpecialFolders::UserData) and is never replaced; when
// that copy cannot be made the file is not changed and the user is told why. The file is replaced whole
// through FileReplace (a temporary file beside it renamed over it, owner and
// mode kept); only a file a rename cannot replace (a bind mount) is rewritten
// in place, and only once the backup exists. When the user may not write the
// file or its folder, PrivilegedReplace has the helper do the same with
// administrator rights; that run is awaited while the event loop keeps running,
// and any failure is shown to the user.
//
// An existing file that cannot be read is never written. One object serves
// one operation of its caller: Load, then Set/Remove/FindIPForHost, then Save
// when GetModified. Main thread only.
class Hosts {
public:
    Hosts() = default;
    virtual ~Hosts() = default;
    Hosts(const Hosts&) = delete;
    Hosts& operator=(const Hosts&) = delete;

    virtual void Load();
    // Joins the lines with LF and writes them; leaves bModified as it is.
    virtual void Save();
    // Gives every line naming `host` the address `ip` (an empty one writes
    // "127.0.0.1"); appends "ip<TAB>host<TAB>comment" when no line names it.
    // Raises UnsupportedFormatException for an invalid address or host name.
    virtual void Set(const QString& ip, const QString& host, const QString& comment);
    virtual void ClearLine();
    [[nodiscard]] virtual bool GetModified() const { return bModified; }
    // The address of the first line naming `host`; "" when none does.
    [[nodiscard]] virtual QString FindIPForHost(const QString& host);
    // Removes every line naming `host`.
    virtual void Remove(const QString& host);

    // The lines as loaded and edited, without line ends. Unedited lines share
    // the loaded file's buffer: copy a line before the object goes.
    [[nodiscard]] const QList<QByteArray>& lines() const { return sHostsText; }
    // The text Save writes.
    [[nodiscard]] QByteArray text() const;

    // Whether `text` may go into a line as its address: an IPv4 address in
    // dotted form or an IPv6 address, or empty (Set then writes "127.0.0.1").
    // White space of any kind, control characters and "#" are refused, since
    // they would split or comment out the line.
    [[nodiscard]] static bool IsValidAddress(const QString& text);
    // Whether `text` may go into a line as its host name: dot-separated
    // labels of ASCII letters, digits, "-" and "_", 63 characters each and
    // 253 in all.
    [[nodiscard]] static bool IsValidHostName(const QString& text);

    // Tests: take the privileged route whatever the file's permissions say
    // (root may write every file).
    static void setForcePrivileged(bool force);

    // Splits a text at CR LF, CR or LF; a final line end gives a last, empty line.
    [[nodiscard]] static QList<QByteArray> splitLines(const QByteArray& text);

protected:
    // Whether the hosts file may be written without administrator rights.
    [[nodiscard]] virtual bool hosts_MayWrite(const QString& path) const;

private:
    void ReadLine(QByteArrayView line);
    QByteArray WriteLine();
    static QByteArray SPACER() { return QByteArrayLiteral("\t"); }
    [[nodiscard]] static bool namesHost(QByteArrayView line, QByteArrayView host);
    [[nodiscard]] static QString hosts_getHostsFile();
    [[nodiscard]] static QString hosts_getBackupVersion();
    void hosts_WriteHostsFile();
    // False when this user may not replace the file; throws on other failures.
    [[nodiscard]] bool hosts_WriteDirect(const QString& path, FileReplace::InPlace inPlace) const;
    void hosts_WritePrivileged(const QString& path, FileReplace::InPlace inPlace) const;
    // Writes the lines joined by LF in slices, never the whole text at once.
    [[nodiscard]] bool writeText(QIODevice& out) const;

    QList<QByteArray> sHostsText;
    QByteArray m_buffer;  ///< the file as loaded; unedited lines of sHostsText point into it
    QByteArray sLineComment;
    QByteArray sLineIPAddress;
    QByteArray sLineHost;
    QByteArray sLineAliases;
    QByteArray sCurrentLine;
    bool bModified = false;
    bool m_unreadable = false;  ///< the file exists but could not be read at Load
    QString m_readFailure;      ///< why it could not be read (the system's reason)
};

} // namespace wg
