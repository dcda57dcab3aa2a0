#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "TestPaths.h"
#include "TestPrograms.h"

namespace wg::test {

// A release package as the update host serves it, made by scripts/sign-update
// as a release is: a real zip made by the system's 7za with "Wyrmgate.app/" at
// its root (its file list signed for version kVersion), and its detached
// Ed25519 signature, with a key pair of the test run. `valid()` is false when
// either tool is missing; tests then skip.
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
        put(tree + QStringLiteral("/Wyrmgate.app/Contents/Resources/version.txt"), kVersion);
        if (signUpdate({tree + QStringLiteral("/Wyrmgate.app"), pem, QString::fromLatin1(kVersion), m_dir.path()})
                .exitCode
            != 0)
            return;
        const QString zip = m_dir.filePath(QStringLiteral("LatestUpdate.zip"));
        const QString sig = zip + QStringLiteral(".sig");
        privateKey = pem;
        package = read(zip);
        signature = read(sig);
    }

    static constexpr const char* kVersion = "9.9.9.9";

    // One package for the whole test run: making it runs 7za and openssl.
    static SignedUpdatePackage& shared()
    {
        static SignedUpdatePackage package;
        return package;
    }

    struct Run {
        int exitCode = -1;
        QString errors;
    };
    // Runs scripts/sign-update with `arguments` from `workingFolder` (when
    // given), checking with the built Updater.
    static Run signUpdate(const QStringList& arguments, const QString& workingFolder = {})
    {
        QProcess p;
        if (!workingFolder.isEmpty())
            p.setWorkingDirectory(workingFolder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("UPDATER"), QStringLiteral(WG_UPDATER_PROGRAM));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(WG_SOURCE_DIR "/scripts/sign-update"), arguments);
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }

    [[nodiscard]] bool valid() const { return publicKey.size() == 32 && !package.isEmpty() && signature.size() == 64; }

    QByteArray publicKey;  ///< raw 32 bytes
    QByteArray package;    ///< the zip's bytes
    QByteArray signature;  ///< raw 64 bytes
    QString privateKey;    ///< the PEM file, for tests that sign more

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
