/*
 * Plays a file-storage service for upload and download tests, keeping its state in maps that the
 * server's handler and the test share under one mutex. A test seeds files or faults, runs the
 * client against base(), then checks holds(), content() or log(). Every request goes through
 * answer(), which splits the path and picks the file, segment or join branch. Files are keyed by
 * prefix and upper-case SHA-1, so an upload is kept only if its bytes hash to the key in its path.
 */
#pragma once

#include "support/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace wg::test {

// A stand-in of the vault's file-storage service on 127.0.0.1. One server
// holds several services as path prefixes ("/a/", "/b/", "/m/" for the
// default, the second server and a mirror): files by their key, segments of
// uploads, the join of segments. A segment number can be made to fail a
// number of times. With a spill folder, stored files and segments live on
// disk (large uploads); otherwise in memory.
class StorageStandIn {
public:
    StorageStandIn()
    {
        // The handler captures this, which cannot go stale through a copy because the QMutex
        // member makes the class non-copyable.
        server.setHandler([this](const LocalHttpServer::Request& r) { return answer(r); });
    }

    [[nodiscard]] QString base(const QString& prefix) const
    {
        return server.url(u'/' + prefix + u'/').toString();
    }
    void put(const QString& prefix, const QByteArray& content, const QString& name = QString())
    {
        const QMutexLocker lock(&mutex);
        const QString key = keyOf(content);
        files[prefix + u'|' + key] = content;
        // Names are kept by key alone, so the same content put under two prefixes shares one name,
        // the last one given.
        names[key] = name;
    }
    // Content stored under a key that is not its SHA-1 (a damaged store).
    void putAs(const QString& prefix, const QString& key, const QByteArray& content, const QString& name = QString())
    {
        const QMutexLocker lock(&mutex);
        // The key is raised to upper case because answer() does the same to the key in the path.
        files[prefix + u'|' + key.toUpper()] = content;
        names[key.toUpper()] = name;
    }
    // Whole uploads are answered 200 but not kept.
    void refuseWholeUploads()
    {
        const QMutexLocker lock(&mutex);
        // Only the whole-file PUT looks at this flag; segments and joins are still stored.
        refuseWhole = true;
    }
    [[nodiscard]] bool holds(const QString& prefix, const QString& key) const
    {
        const QMutexLocker lock(&mutex);
        return files.contains(prefix + u'|' + key.toUpper()) || spilled.contains(prefix + u'|' + key.toUpper());
    }
    [[nodiscard]] QByteArray content(const QString& prefix, const QString& key) const
    {
        const QMutexLocker lock(&mutex);
        return files.value(prefix + u'|' + key.toUpper());
    }
    void failSegment(int number, int times)
    {
        const QMutexLocker lock(&mutex);
        // Counted by segment number alone, across all uploads: failSegment(2, 3) answers 500 to
        // the next three PUTs of any segment 2 and accepts the fourth.
        failures[number] = times;
    }
    void setVersion(const QByteArray& json)
    {
        const QMutexLocker lock(&mutex);
        versionAnswer = json;
    }
    // Stored files and segments go to this folder instead of memory.
    void spillTo(const QString& folder)
    {
        const QMutexLocker lock(&mutex);
        // Set this before an upload starts: segment() looks either in memory or on disk, so pieces
        // stored before the switch would not be found by the join.
        spill = folder;
        server.setRecordBodies(false);
    }
    // Request paths in order, "METHOD /path".
    [[nodiscard]] QStringList log() const
    {
        QStringList out;
        for (const LocalHttpServer::Request& r : server.requests())
            out.append(QString::fromLatin1(r.method + ' ' + r.target));
        return out;
    }
    [[nodiscard]] QStringList log(const QString& method) const
    {
        QStringList out;
        for (const QString& line : log()) {
            if (line.startsWith(method + u' '))
                out.append(line);
        }
        return out;
    }

    static QString keyOf(const QByteArray& content)
    {
        return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().toUpper());
    }

    LocalHttpServer server;

private:
    static LocalHttpServer::Response json(const QByteArray& body, int status = 200)
    {
        return LocalHttpServer::Response()
            .withStatus(status, status == 200 ? "OK" : "Error")
            .withHeader("Content-Type", "application/json")
            .withBody(body);
    }
    static QByteArray exists(bool yes)
    {
        // Existence is sent as the text "TRUE" or "FALSE", not as a JSON boolean.
        return QByteArray(R"({"results":{"Exists":")") + (yes ? "TRUE" : "FALSE") + "\"}}";
    }
    // The file part of a multipart body.
    static QByteArray filePart(const QByteArray& body)
    {
        // Searching from the file name skips the headers of form fields that come before the file.
        const qsizetype at = body.indexOf("filename=\"");
        if (at < 0)
            return {};
        const qsizetype lengthAt = body.indexOf("Content-Length: ", at);
        const qsizetype lineEnd = body.indexOf("\r\n", lengthAt);
        // The part's own Content-Length decides where the file ends, so content holding line
        // breaks or boundary-like bytes is copied whole. The 16 is the length of "Content-Length:
        // ".
        const qsizetype length = body.mid(lengthAt + 16, lineEnd - lengthAt - 16).toLongLong();
        const qsizetype start = body.indexOf("\r\n\r\n", at) + 4;
        return body.mid(start, length);
    }

    LocalHttpServer::Response answer(const LocalHttpServer::Request& r)
    {
        // Held for the whole answer, so the helpers called from here must not lock again: QMutex
        // is not recursive.
        const QMutexLocker lock(&mutex);
        // "/a/file/KEY/" gives "", "a", "file", "KEY" and "", five parts with an empty last one.
        // value() returns an empty string past the end, so short paths need no length check.
        QStringList parts = QString::fromLatin1(r.target).split(u'/');
        // "", prefix, "file", key, ...
        const QString prefix = parts.value(1);
        if (parts.value(2) == u"version")
            return json(versionAnswer);
        if (parts.value(2) != u"file")
            return json("{}", 404);
        const QString key = parts.value(3).toUpper();
        const QString id = prefix + u'|' + key;
        const bool have = files.contains(id) || spilled.contains(id);
        // A missing file answers 404 along with its FALSE body, whereas a missing segment further
        // down answers 200.
        if (parts.size() == 6 && parts.value(4) == u"Exists")
            return json(exists(have), have ? 200 : 404);
        if (parts.size() == 6 && parts.value(4) == u"Name")
            return json(QByteArray(R"({"results":{"Name":")") + names.value(key).toUtf8() + "\"}}");
        if (parts.size() == 5 && parts.value(4).isEmpty()) {
            if (r.method == "PUT") {
                const QByteArray content = filePart(r.body);
                // Content that does not hash to the key is dropped, yet the answer is still 200;
                // the client finds out only by asking whether the file exists.
                if (!refuseWhole && keyOf(content) == key)
                    files[id] = content;
                return json("{}");
            }
            if (!have)
                return json("{}", 404);
            return LocalHttpServer::Response().withBody(files.value(id));
        }
        // file/KEY/COUNT/SIZE/N/ or file/KEY/COUNT/SIZE/N/Exists/ or file/KEY/COUNT/SIZE/JOIN
        const QString upload = id + u'|' + parts.value(4) + u'|' + parts.value(5);
        if (parts.value(6) == u"JOIN") {
            joins.append(upload);
            QByteArray whole;
            QCryptographicHash hash(QCryptographicHash::Sha1);
            const int count = parts.value(4).toInt();
            QFile out(spill.isEmpty() ? QString() : QDir(spill).filePath(key));
            if (!spill.isEmpty())
                (void)out.open(QIODevice::WriteOnly);
            for (int n = 1; n <= count; ++n) {
                // Segments count from 1. A missing one reads as empty, which shows up as a wrong
                // hash below. Hashing piece by piece lets a spilled join hold one segment in
                // memory at a time.
                const QByteArray piece = segment(upload, n);
                hash.addData(piece);
                if (spill.isEmpty())
                    whole += piece;
                else
                    out.write(piece);
            }
            if (QString::fromLatin1(hash.result().toHex().toUpper()) == key) {
                if (spill.isEmpty())
                    files[id] = whole;
                else
                    spilled.insert(id);
            }
            // Sent whether or not the hash matched, so "Joined" does not prove that the file was
            // stored.
            return json(R"({"results":{"Joined":"TRUE"}})");
        }
        const int n = parts.value(6).toInt();
        const bool known = segments.contains(upload + u'|' + QString::number(n));
        if (parts.value(7) == u"Exists")
            return json(exists(known));
        if (r.method == "PUT") {
            // Checked before the body is read, so a failed piece is neither stored nor listed in
            // segmentSizes. value() adds no entry for numbers without a planned failure.
            if (failures.value(n) > 0) {
                --failures[n];
                return json("{}", 500);
            }
            const QByteArray piece = filePart(r.body);
            if (spill.isEmpty()) {
                segments[upload + u'|' + QString::number(n)] = piece;
            } else {
                QFile f(QDir(spill).filePath(key + u'.' + QString::number(n)));
                if (f.open(QIODevice::WriteOnly))
                    f.write(piece);
                // The bytes are on disk; the empty entry only marks the segment as known for the
                // Exists question.
                segments[upload + u'|' + QString::number(n)] = QByteArray();
            }
            segmentSizes.append(piece.size());
            return json("{}");
        }
        return json("{}", 404);
    }

    QByteArray segment(const QString& upload, int n) const
    {
        if (spill.isEmpty())
            return segments.value(upload + u'|' + QString::number(n));
        // Section 1 of "a|KEY|3|1000" is KEY, which rebuilds the file name that the segment PUT
        // wrote.
        QFile f(QDir(spill).filePath(upload.section(u'|', 1, 1) + u'.' + QString::number(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Mutable so that const readers such as holds() can lock it.
    mutable QMutex mutex;
    QHash<QString, QByteArray> files;   ///< prefix|key -> content
    QSet<QString> spilled;              ///< prefix|key stored on disk
    QHash<QString, QString> names;      ///< key -> stored name
    // Keyed prefix|key|count|size|number; the value is empty when the piece was spilled.
    QHash<QString, QByteArray> segments;
    // Segment number to the PUTs still to be failed.
    QMap<int, int> failures;
    QByteArray versionAnswer = R"({"results":{"Version":"1.2"}})";
    QString spill;
    bool refuseWhole = false;

public:
    QStringList joins;           ///< server thread writes; read after the run
    // Sizes of accepted segments in order of arrival; like joins, read it once the run is over.
    QList<qsizetype> segmentSizes;
};

} // namespace wg::test
