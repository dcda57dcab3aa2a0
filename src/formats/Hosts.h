#pragma once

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
// Before the first write, one copy of the file goes to "hosts" in the
// program's backup folder and is never replaced. The file is replaced whole
// (written beside it, then renamed over it, keeping its mode); where a rename
// cannot replace it (a bind-mounted file) it is rewritten in place. When the
// user may not write it, the new text goes into a private temporary file and
// the privileged runner copies it over the hosts file with "cp" and an argument
// list; the copy is awaited while the event loop keeps running.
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

    // False for a text holding a blank, a TAB, "#", CR or LF: as an address or
    // host it would split or comment out the line it is written into.
    [[nodiscard]] static bool IsSafeField(const QString& text);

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
    void hosts_WriteDirect(const QString& path) const;
    void hosts_WritePrivileged(const QString& path) const;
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
};

} // namespace wg
