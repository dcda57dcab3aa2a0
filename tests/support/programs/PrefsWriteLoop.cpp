// Rewrites the preferences file in a loop until it is killed, for the test
// that kills a writer mid-write. Argument: the folder to re-root the special
// folders at. Each round stores "Payload" as 20000 + (round % 1000) letters
// "x" followed by the round number, so a reader can tell a whole value from a
// torn one, and prints one line per finished round.
#include "preferences/KestinPreferences.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: wg_prefs_write_loop ROOT\n", stderr);
        return 2;
    }
    wg::SpecialFolders::setRoot(QString::fromLocal8Bit(argv[1]));
    wg::KestinPreferences prefs;
    for (qint64 round = 0;; ++round) {
        const QString payload = QString(20000 + round % 1000, u'x') + QString::number(round);
        prefs.SetStringValue(QStringLiteral("Payload"), payload, false);
        prefs.SetBooleanValue(QStringLiteral("Odd"), round % 2 == 1, false);
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
