// Prints the file type the desktop's database gives each file named on the
// command line, one name a line. A program of its own: the database is read
// at its first use, so the environment that points at it is set before start.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        std::printf("%s\n", database.mimeTypeForFile(arguments[i]).name().toUtf8().constData());
    return 0;
}
