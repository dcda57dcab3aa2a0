#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace wg::test {

// A release package as the update host serves it: a real zip made by the
// system's 7za with "Wyrmgate.app/" at its root, and its detached Ed25519
// signature made by the openssl command with a key pair of the test run.
// `valid()` is false when either tool is missing; tests then skip.
class SignedUpdatePackage {
public:
    SignedUpdatePackage()
    {
        if (!m_dir.isValid() || !QFileInfo::exists(QStringLiteral("/usr/bin/7za")))
            return;
        const QString pem = m_dir.filePath(QStringLiteral("key.pem"));
        if (QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                          QStringLiteral("ed25519"), QStringLiteral("-out"), pem}) != 0)
            return;
        publicKey = run(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), pem,
                                                    QStringLiteral("-pubout"), QStringLiteral("-outform"),
                                                    QStringLiteral("DER")})
                        .right(32);

        const QString tree = m_dir.filePath(QStringLiteral("tree"));
        put(tree + QStringLiteral("/Wyrmgate.app/Contents/MacOS/Wyrmgate"), "#!/bin/sh\necho new\n");
        put(tree + QStringLiteral("/Wyrmgate.app/Contents/Resources/version.txt"), "9.9.9.9");
        const QString zip = m_dir.filePath(QStringLiteral("LatestUpdate.zip"));
        QProcess sevenZip;
        sevenZip.setWorkingDirectory(tree);
        sevenZip.start(QStringLiteral("/usr/bin/7za"),
                       {QStringLiteral("a"), QStringLiteral("-tzip"), zip, QStringLiteral("Wyrmgate.app")});
        if (!sevenZip.waitForFinished(60000) || sevenZip.exitCode() != 0)
            return;
        const QString sig = zip + QStringLiteral(".sig");
        if (QProcess::execute(QStringLiteral("openssl"),
                              {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
                               QStringLiteral("-inkey"), pem, QStringLiteral("-in"), zip, QStringLiteral("-out"),
                               sig}) != 0)
            return;
        package = read(zip);
        signature = read(sig);
    }

    [[nodiscard]] bool valid() const { return publicKey.size() == 32 && !package.isEmpty() && signature.size() == 64; }

    QByteArray publicKey;  ///< raw 32 bytes
    QByteArray package;    ///< the zip's bytes
    QByteArray signature;  ///< raw 64 bytes

private:
    static QByteArray run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    }
    static void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

} // namespace wg::test
