// A file as a document knows it: its identity, and its bytes when only the
// change time moved.
#include "foundation/FileContent.h"

#include "support/FileRewrite.h"
#include "support/TempRoot.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace wg {
namespace {

using FileContentTest = TempRootTest;

// What each kind of change counts as, with the number of times the file is
// read whole to decide: none while the identity says enough, one for a change
// time that moved alone, none again for later looks at that change time.
TEST_F(FileContentTest, OnlyOtherBytesCountAsADifference)
{
    const QByteArray ours(200000, 'o');
    QByteArray theirs = ours;
    theirs[100000] = 't';
    struct Case {
        const char* name;
        std::function<void(const QString& path)> change;
        bool differs;
        quint64 reads;  ///< whole reads to confirm
    };
    const Case cases[] = {
        {"untouched", [](const QString&) {}, false, 0},
        {"its mode set again",
         [](const QString& path) { EXPECT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode)); },
         false, 1},
        {"the same bytes written again, times put back",
         [&](const QString& path) { EXPECT_TRUE(test::rewriteKeepingTimes(path, ours)); }, false, 1},
        {"one byte other, times put back",
         [&](const QString& path) { EXPECT_TRUE(test::rewriteKeepingTimes(path, theirs)); }, true, 1},
        {"a later modification time",
         [](const QString& path) {
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::ReadWrite));
             EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
         },
         true, 0},
        {"another file renamed over it",
         [&](const QString& path) {
             QFile f(path + QStringLiteral(".new"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             EXPECT_EQ(f.write(ours), ours.size());
             f.close();
             EXPECT_EQ(
                 std::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()), 0);
         },
         true, 0},
    };
    int n = 0;
    for (const auto when : {FileContent::Digest::Now, FileContent::Digest::InBackground}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (when == FileContent::Digest::Now ? "" : ", digest in the background"));
            const QString path = writeFile(QStringLiteral("f%1.bin").arg(++n), ours);
            const FileContent known(path, *identityOf(path), when);
            ASSERT_TRUE(known.hasDigest());
            c.change(path);
            const quint64 before = FileContent::confirmCount();
            for (int look = 0; look < 3; ++look)
                EXPECT_EQ(known.differs(path, identityOf(path)), c.differs);
            EXPECT_EQ(FileContent::confirmCount() - before, c.reads);
            if (!c.differs) {
                EXPECT_EQ(known.identity(), identityOf(path));  // the new change time accepted
            }
        }
    }
}

// No file known, or none at the path, holds the known bytes; a file whose
// change time moved before its digest could be taken has no digest, and a
// change time moving then counts as a change.
TEST_F(FileContentTest, WithoutBothSidesNothingIsTheSame)
{
    const QString path = writeFile(QStringLiteral("f.bin"), "bytes");
    EXPECT_FALSE(FileContent().isKnown());
    EXPECT_TRUE(FileContent().differs(path, identityOf(path)));
    EXPECT_FALSE(FileContent().hasDigest());
    const FileContent known(path, *identityOf(path), FileContent::Digest::Now);
    EXPECT_TRUE(known.differs(path, std::nullopt));

    const FileIdentity before = *identityOf(path);
    ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
    const FileContent late(path, before, FileContent::Digest::Now);
    EXPECT_FALSE(late.hasDigest());
    EXPECT_TRUE(late.differs(path, identityOf(path)));
}

// A file larger than the digest taken at once is digested on the documents'
// worker: once that digest is taken a change of its metadata alone is none,
// and a same-size rewrite with its times put back the moment it became known,
// whether before or while the worker reads it, is always a change.
TEST_F(FileContentTest, ALargeFileDigestedOnTheWorkerNeverTakesOtherBytes)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    QByteArray theirs = ours;
    theirs[theirs.size() - 1] = 't';
    const QString metadata = writeFile(QStringLiteral("metadata.bin"), ours);
    const FileContent known(metadata, *identityOf(metadata), FileContent::Digest::NowIfSmall);
    ASSERT_TRUE(known.hasDigest());
    ASSERT_TRUE(test::changeMetadataOnly(metadata, test::MetadataChange::Attribute));
    EXPECT_FALSE(known.differs(metadata, identityOf(metadata)));

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const QString path = writeFile(QStringLiteral("rewritten%1.bin").arg(round), ours);
        const FileContent late(path, *identityOf(path), FileContent::Digest::NowIfSmall);
        ASSERT_TRUE(test::rewriteKeepingTimes(path, theirs));
        EXPECT_TRUE(late.differs(path, identityOf(path)));
    }
}

// Bytes a failed save put back byte for byte keep their digest under the
// identity the writes gave them: the file is not read again to know them, so
// a change of its metadata alone right after is none, however large it is;
// other bytes are still a change.
TEST_F(FileContentTest, BytesPutBackAreKnownUnderTheirNewIdentity)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    QByteArray theirs = ours;
    theirs[0] = 't';
    const QString path = writeFile(QStringLiteral("f.bin"), ours);
    const FileContent known(path, *identityOf(path), FileContent::Digest::Now);
    ASSERT_TRUE(known.hasDigest());
    writeFile(QStringLiteral("f.bin"), ours);  // put back: the same bytes, other times
    const FileContent again = known.sameBytesAs(*identityOf(path));
    EXPECT_EQ(again.identity(), identityOf(path));
    ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
    EXPECT_FALSE(again.differs(path, identityOf(path)));
    ASSERT_TRUE(test::rewriteKeepingTimes(path, theirs));
    EXPECT_TRUE(again.differs(path, identityOf(path)));
}

} // namespace
} // namespace wg
