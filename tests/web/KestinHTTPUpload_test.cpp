// A file uploaded in numbered segments and put back together by the server.
#include "web/KestinHTTP.h"

#include "support/LocalHttpServer.h"
#include "platform/FileRead.h"
#include "support/ReadFault.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {
// Uploads a file to a local server and takes the recorded multipart bodies apart again to check
// what arrived. filePart() cuts name, digest and data out of one body by searching for the marks
// around them. The first test sends a file in three segments and joins the parts in order of
// arrival; the second makes the file's read fail or split half-way and checks that nothing is sent
// unless the whole file can be.
struct ReceivedPart {
    QByteArray uploadName;
    QByteArray sha1;
    QByteArray bytes;
};

// The file part of a multipart body as the storage service reads it.
ReceivedPart filePart(const QByteArray& body)
{
    ReceivedPart part;
    // Begins with the line break that closes the data, so that it does not count as part of the
    // file.
    const QByteArray delimiter = "\r\n----------0xKhTmLbOuNdArY\r\n";
    const QByteArray nameMark = "filename=\"";
    const qsizetype name = body.indexOf(nameMark);
    part.uploadName =
        body.mid(name + nameMark.size(), body.indexOf('"', name + nameMark.size()) - name - nameMark.size());
    const QByteArray shaMark = "Content-SHA1: ";
    const qsizetype sha = body.indexOf(shaMark);
    // 40 hex digits, the 20 bytes of a SHA-1. The value has meaning only for a body with that
    // line, so the tests compare it just where the digest was asked for.
    part.sha1 = body.mid(sha + shaMark.size(), 40);
    const QByteArray dataMark = "Content-Transfer-Encoding: binary\r\n\r\n";
    const qsizetype start = body.indexOf(dataMark) + dataMark.size();
    // The last delimiter is taken, so data that contained one would not be cut short. This relies
    // on the file part being the final one, which holds here as no fields are set.
    const qsizetype end = body.lastIndexOf(delimiter);
    part.bytes = body.mid(start, end - start);
    return part;
}
} // namespace

TEST(KestinHTTPUpload, SegmentedUploadReassemblesToTheOriginal)
{
    QTemporaryDir dir;
    // 256003 bytes: with segments of 102400 that gives two full ones and a last one of 51203, so
    // the short end is tested too.
    QByteArray content(250 * 1024 + 3, Qt::Uninitialized);
    // The i / 977 term shifts a pattern that would otherwise repeat every 256 bytes, so misplaced
    // segments change the digest.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    const QString path = dir.filePath(QStringLiteral("module.mod"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    LocalHttpServer server;
    server.setDefaultResponse(Response().withStatus(201, "Created").withBody("{}"));
    const qint64 segmentSize = 100 * 1024;
    for (qint64 n = 1; n <= 3; ++n) {
        KestinHTTP http;
        http.bCalcUploadSha1 = true;
        http.SetPostFiles(QStringLiteral("filefield"), FolderItem(path), n, segmentSize);
        http.SubmitRestRequest(QStringLiteral("PUT"), server.url(QStringLiteral("/storage/upload")).toString(),
                               QString(), QStringLiteral("json"));
        EXPECT_EQ(http.GetResultCode(), 201);
    }
    ASSERT_EQ(server.requestCount(), 3);
    QByteArray joined;
    int n = 1;
    for (const LocalHttpServer::Request& request : server.requests()) {
        SCOPED_TRACE(n);
        EXPECT_EQ(request.method, QByteArray("PUT"));
        const ReceivedPart part = filePart(request.body);
        // Segments count from 1 and the number is padded to three digits.
        EXPECT_EQ(part.uploadName, "module.mod.00" + QByteArray::number(n));
        // Digest of this segment's bytes, not of the whole file.
        EXPECT_EQ(part.sha1, QCryptographicHash::hash(part.bytes, QCryptographicHash::Sha1).toHex().toUpper());
        joined += part.bytes;
        ++n;
    }
    EXPECT_EQ(QCryptographicHash::hash(joined, QCryptographicHash::Sha1),
              QCryptographicHash::hash(content, QCryptographicHash::Sha1));
}

// A file whose read fails part-way is never sent as a shorter (or empty) file:
// no request goes out, and the caller is told the system's reason. A read the
// system splits is continued and the whole file goes, its digest of all of it.
TEST(KestinHTTPUpload, APartThatCannotBeReadWholeIsNeverSent)
{
    QTemporaryDir dir;
    const QByteArray content(300000, 'x');
    const QString path = dir.filePath(QStringLiteral("module.mod"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    enum Way { Put, PutWithoutDigest, Form };
    for (const Way way : {Put, PutWithoutDigest, Form}) {
        // Error and Short must both be refused, with the same message; Split must go through.
        for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short, test::ReadFault::Split}) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << " kind " << int(kind));
            LocalHttpServer server;
            server.setDefaultResponse(Response().withStatus(201, "Created").withBody("{}"));
            KestinHTTP http;
            http.bCalcUploadSha1 = way == Put;
            http.SetPostFiles(QStringLiteral("filefield"), FolderItem(path), QString(), -1, -1);
            const QString address = server.url(QStringLiteral("/up")).toString();
            QString refusal;
            {
                // The fault object lives in this block alone, so it is there for the send and gone
                // before the checks.
                const test::ReadFault fault(path, 150000, kind);
                try {
                    if (way == Form)
                        http.SubmitData(address, QString(), QString());
                    else
                        http.SubmitRestRequest(QStringLiteral("PUT"), address, QString(), QStringLiteral("json"));
                } catch (const ReadFailure& failure) {
                    refusal = failure.Message;
                }
            }
            if (kind == test::ReadFault::Split) {
                EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
                // An ASSERT, because front() below needs an entry.
                ASSERT_EQ(server.requestCount(), 1);
                const ReceivedPart part = filePart(server.requests().front().body);
                EXPECT_EQ(part.bytes, content);
                if (way == Put)
                    EXPECT_EQ(part.sha1, QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().toUpper());
                continue;
            }
            EXPECT_EQ(server.requestCount(), 0);
            EXPECT_EQ(refusal,
                      QStringLiteral("The file \"module.mod\" could not be read: Input/output error."));
        }
    }
}
