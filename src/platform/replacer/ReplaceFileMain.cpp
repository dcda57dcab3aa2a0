// The program the privileged runner starts to replace a system file:
//
//     ReplaceFile --size N [--in-place] -- TARGET
//
// It reads exactly N bytes of new content from its standard input and
// replaces TARGET with them through FileReplace (a temporary file beside the
// target, flushed, given the target's owner and mode, renamed over it). TARGET
// must be the system's hosts file or an existing settings file of a game of
// root's or of the user who asked (PKEXEC_UID; see ReplaceTarget); it is
// reached without following any link and nothing is created. It reads no
// setting and no other variable of the caller's, and lifts the file-size limit
// it inherits, so a write that fails is reported and its temporary file
// removed. It runs no other program. "--in-place" says a backup of the old
// file exists, so a hosts file that cannot be renamed over (a bind mount) may
// be rewritten in place; a game's settings file never is, as its folder's
// owner could swap the file for another between the check and the write.
//
// Exit status: 0 replaced; 1 not replaced (the reason on standard error);
// 2 wrong arguments. 126 and 127 are left to pkexec.
#include "platform/FileReplace.h"
#include "platform/PrivilegedProgram.h"
#include "platform/ReplaceTarget.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one hosts file. The tests' own build of this program takes the hosts
// files of their temporary roots ("<root>/etc/hosts") instead.
bool isHostsFile(const QString& path)
{
#ifdef WG_REPLACE_FILE_TEST_HOSTS
    return path.endsWith(QStringLiteral("/etc/hosts"));
#else
    return path == QStringLiteral("/etc/hosts");
#endif
}

int refuse(const QString& reason)
{
    std::fputs(reason.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

constexpr qint64 kMaximumSize = qint64(1) << 30;

int usage()
{
    std::fputs("usage: ReplaceFile --size N [--in-place] -- TARGET\n", stderr);
    return 2;
}

// Copies exactly `size` bytes from standard input into `out`; anything
// shorter or longer is refused, so a writer killed mid-way changes nothing.
QString copyInput(QIODevice& out, qint64 size)
{
    QByteArray buffer(qsizetype(64 * 1024), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 want = qMin<qint64>(buffer.size(), size - done + 1);
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), size_t(want));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QStringLiteral("the new content could not be read");
        if (n == 0)
            break;
        if (done + n > size)
            return QStringLiteral("more content arrived than announced");
        // The replace's device never writes short: a failed write carries the system's reason.
        if (out.write(buffer.constData(), n) != n)
            return out.errorString();
        done += n;
    }
    if (done != size)
        return QStringLiteral("only ") + QString::number(done) + QStringLiteral(" of ") + QString::number(size) +
               QStringLiteral(" bytes arrived");
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever the caller's umask: the modes given are the modes meant.
    ::umask(022);
    wg::PrivilegedProgram::liftFileSizeLimit();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    qint64 size = -1;
    bool inPlace = false;
    QString target;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--size") && i + 1 < arguments.size()) {
            bool ok = false;
            size = arguments[++i].toLongLong(&ok);
            if (!ok || size < 0 || size > kMaximumSize)
                return usage();
        } else if (a == QLatin1String("--in-place")) {
            inPlace = true;
        } else if (a == QLatin1String("--") && i + 2 == arguments.size()) {
            target = arguments[i + 1];
            break;
        } else {
            return usage();
        }
    }
    if (size < 0 || target.isEmpty())
        return usage();

    const std::optional<uid_t> asker = wg::PrivilegedProgram::askingUser();
    if (!asker)
        return refuse(QStringLiteral("The file ") + target +
                      QStringLiteral(" is not replaced with administrator rights: the asking user is unknown"));
    const wg::ReplaceTarget::Verdict verdict = wg::ReplaceTarget::check(target, isHostsFile, *asker);
    if (verdict.kind == wg::ReplaceTarget::Kind::Refused)
        return refuse(verdict.reason);
    const bool mayRewrite = inPlace && verdict.kind == wg::ReplaceTarget::Kind::HostsFile;
    const wg::FileReplace::Result result = wg::FileReplace::replace(
        target, [size](QIODevice& out) { return copyInput(out, size); },
        mayRewrite ? wg::FileReplace::InPlace::AllowedBackupExists : wg::FileReplace::InPlace::Refused);
    if (!result.ok)
        return refuse(result.message);
    return 0;
}
