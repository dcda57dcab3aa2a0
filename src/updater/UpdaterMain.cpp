#include <QCoreApplication>

// The Updater swaps a downloaded version of the application into place. Until
// the swap itself is built it starts, finds nothing to do and quits.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Updater"));
    return 0;
}
