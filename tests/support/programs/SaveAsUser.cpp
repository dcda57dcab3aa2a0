// Saves a file through the whole-file save as another user, for the tests
// of what an unprivileged user may save. Started by root; it takes the user's
// ids before anything else and cannot get root back.
//
// Arguments: UID GID GROUPS ROOT LIMIT FILE [STOP]. GROUPS is a comma list
// of further group ids (or "-" for none), ROOT the folder its special
// folders live in (the user's own), LIMIT a file-size limit in bytes standing
// for a full disk (0 for none). The new content comes on standard input.
// Prints the save's message and exits 0 when saved, 1 when refused, 2 on
// misuse. With STOP, an in-place save stops once that many bytes of the new
// content have reached the file, prints "stopped" and waits to be killed (a
// save killed part-way). Run by the user it names, it keeps its ids.
#include "platform/SaveJournal.h"
#include "platform/SpecialFolders.h"
#include "platform/WholeFileSave.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 7 && argc != 8) {
        std::fputs("usage: wg_save_as_user UID GID GROUPS ROOT LIMIT FILE [STOP]\n", stderr);
        return 2;
    }
    const uid_t uid = uid_t(std::strtoul(argv[1], nullptr, 10));
    const gid_t gid = gid_t(std::strtoul(argv[2], nullptr, 10));
    std::vector<gid_t> groups;
    for (const QString& group : QString::fromLatin1(argv[3]).split(u',', Qt::SkipEmptyParts))
        if (group != QLatin1String("-"))
            groups.push_back(gid_t(group.toULong()));
    const bool already = ::geteuid() == uid && ::getegid() == gid;
    if (!already && (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                     ::setresuid(uid, uid, uid) != 0)) {
        std::perror("wg_save_as_user: the user's ids");
        return 2;
    }
    if (const rlim_t limit = rlim_t(std::strtoull(argv[5], nullptr, 10)); limit != 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }

    QCoreApplication app(argc, argv);
    wg::SpecialFolders::setRoot(QFile::decodeName(argv[4]));
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QByteArray content = in.readAll();
    const qint64 stop = argc == 8 ? qint64(std::strtoll(argv[7], nullptr, 10)) : -1;
    if (stop >= 0) {
        wg::SaveJournal::setCopyProgress([stop](qint64 copied) {
            if (copied < stop)
                return;
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
    }
    const wg::WholeFileSave::Result saved =
        wg::WholeFileSave::save(QFile::decodeName(argv[6]), [&](QIODevice& out) -> QString {
            return out.write(content) == content.size() ? QString() : out.errorString();
        });
    std::fputs(saved.message.toLocal8Bit().constData(), stdout);
    return saved.ok ? 0 : 1;
}
