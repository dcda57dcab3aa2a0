// Rewrites a settings file in a loop until it is killed, for the test that
// kills a writer mid-write. Argument: the file. Each round stores in section
// "A" the key "k" as 20000 + (round % 1000) letters "x" and the key "round",
// so a reader can tell a whole file from a torn one, and prints one line per
// finished round.
#include "formats/INI.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: wg_ini_write_loop FILE\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    for (qint64 round = 0;; ++round) {
        wg::INI ini;
        if (!ini.Open(path, true))
            return 1;
        ini.Value(QStringLiteral("A"), QStringLiteral("k"), QString(20000 + round % 1000, u'x'));
        ini.Value(QStringLiteral("A"), QStringLiteral("round"), QString::number(round));
        for (int i = 0; i < 2000; ++i)
            ini.Value(QStringLiteral("Pad"), QString::number(i), QString(40, u'p'));
        if (!ini.Save(false))
            return 1;
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
