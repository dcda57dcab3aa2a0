// Stands in for an external program in tests. It appends its arguments, one
// per line after a "--- <program name>" line, to "<its own path>.argv.log",
// then sleeps for the milliseconds in "<its own path>.sleep" if present,
// prints the content of "<its own path>.stdout" if present and exits with the
// number in "<its own path>.exit" (0 when absent). It also writes its working
// folder to "<its own path>.cwd.log". When "<its own path>.waitstop" exists it
// keeps running until "<its own path>.stop" appears (at most a minute), so a
// test can find it among the running processes. Copy or link it under the
// name the program under test expects.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    QFile log(self + QStringLiteral(".argv.log"));
    if (log.open(QIODevice::Append)) {
        log.write("--- " + QFileInfo(self).fileName().toUtf8() + '\n');
        for (int i = 1; i < argc; ++i)
            log.write(QByteArray(argv[i]) + '\n');
        log.close();  // the log is complete before any sleep
    }
    QFile cwd(self + QStringLiteral(".cwd.log"));
    if (cwd.open(QIODevice::WriteOnly)) {
        cwd.write(QDir::currentPath().toUtf8() + '\n');
        cwd.close();  // complete before any wait
    }
    if (QFile::exists(self + QStringLiteral(".waitstop"))) {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(self + QStringLiteral(".stop")) && waited.elapsed() < 60000)
            QThread::msleep(20);
    }
    QFile pause(self + QStringLiteral(".sleep"));
    if (pause.open(QIODevice::ReadOnly)) {
        const qint64 ms = pause.readAll().trimmed().toLongLong();
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    }
    QFile out(self + QStringLiteral(".stdout"));
    if (out.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = out.readAll();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    }
    QFile code(self + QStringLiteral(".exit"));
    if (code.open(QIODevice::ReadOnly))
        return code.readAll().trimmed().toInt();
    return 0;
}
