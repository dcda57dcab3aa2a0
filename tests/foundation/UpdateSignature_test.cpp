// The release check on gathered bundle contents: the signed version line and
// the links a bundle may hold. The list is signed in-process with a throwaway
// Ed25519 key.
#include "foundation/UpdateSignature.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <memory>

#include <gtest/gtest.h>

namespace {

using Version = wg::UpdateSignature::Version;

// Each test gets its own key pair: SetUp hands the public half to the checker and sign uses the
// private half, so bundles built here carry a signature that really verifies. The public key goes
// in through a static call, so it is shared by the process and not tied to the fixture object.
class UpdateSignature : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
        ASSERT_TRUE(m_key);
        QByteArray raw(32, '\0');
        size_t size = 32;
        // size goes in as the room in raw, which must cover the 32 bytes of a raw Ed25519 public
        // key. A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size), 1);
        wg::UpdateSignature::setPublicKeyForTesting(raw);
    }
    void TearDown() override { wg::UpdateSignature::setPublicKeyForTesting({}); }

    // Ed25519 hashes the message itself, so no digest is named and the whole message goes through
    // one EVP_DigestSign call. The signature is 64 raw bytes.
    QByteArray sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
        return signature;
    }

    // A bundle of a program file and a resource; the list starts with `versionLine`.
    wg::UpdateSignature::Contents bundle(const QByteArray& versionLine) const
    {
        wg::UpdateSignature::Contents contents;
        const QByteArray program = "#!/bin/sh\n";
        // Contents holds no file directly, yet this bundle passes: a folder counts as named when a
        // listed file lies anywhere below it.
        contents.folders = {QStringLiteral("Contents"), QStringLiteral("Contents/MacOS"),
                            QStringLiteral("Contents/Resources")};
        contents.files.insert(QStringLiteral("Contents/MacOS/Wyrmgate"),
                              {program.size(), QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex()});
        contents.files.insert(QStringLiteral("Contents/Resources/version.txt"),
                              {0, QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()});
        // The version line must bring its own newline or it would run into the first file line. A
        // file line is the hash in hex, the size and the path. Signing comes last and covers
        // malformed version lines too, so those cases fail on the version and not on the
        // signature.
        QByteArray list = versionLine;
        for (auto it = contents.files.cbegin(); it != contents.files.cend(); ++it)
            list += it->sha256 + ' ' + QByteArray::number(it->size) + ' ' + it.key().toUtf8() + '\n';
        contents.list = list;
        contents.signature = sign(list);
        return contents;
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{nullptr, &EVP_PKEY_free};
};

TEST_F(UpdateSignature, OnlyASignedVersionNewerThanTheInstalledOneIsAccepted)
{
    struct Case {
        const char* line;
        bool accepted;
        const char* reason;
    };
    const Version installed{1, 2, 0, 5};
    const Case cases[] = {
        {"version 1.2.0.6\n", true, ""},
        {"version 1.10.0.0\n", true, ""},
        {"version 2.0.0.0\n", true, ""},
        {"version 1.2.0.5\n", false, "version 1.2.0.5 is not newer than the installed 1.2.0.5"},
        {"version 1.1.99.99\n", false, "version 1.1.99.99 is not newer than the installed 1.2.0.5"},
        {"version 0.9.0.0\n", false, "version 0.9.0.0 is not newer than the installed 1.2.0.5"},
        {"", false, "the file list names no version"},
        {"version 1.3.0\n", false, "the file list names no version"},
        {"version 1.3.0.0.1\n", false, "the file list names no version"},
        {"version 1.3.0.x\n", false, "the file list names no version"},
        {"version 99999999999.0.0.0\n", false, "the file list names no version"},
        {"Version 1.3.0.0\n", false, "the file list names no version"},
    };
    for (const Case& c : cases) {
        QString reason;
        EXPECT_EQ(wg::UpdateSignature::verifyContents(bundle(c.line), installed, &reason), c.accepted) << c.line;
        EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.line;
    }

    // The version line is bound by the signature: raising it breaks the signature.
    wg::UpdateSignature::Contents replayed = bundle("version 1.0.0.0\n");
    replayed.list->replace("version 1.0.0.0", "version 9.0.0.0");
    QString reason;
    EXPECT_FALSE(wg::UpdateSignature::verifyContents(replayed, installed, &reason));
    EXPECT_EQ(reason, QStringLiteral("the signature does not match"));
    // signedVersion gets no installed version to compare with: it returns the version if the
    // signature fits and nullopt if not.
    EXPECT_EQ(wg::UpdateSignature::signedVersion(*replayed.list, *replayed.signature), std::nullopt);
    const wg::UpdateSignature::Contents signedOne = bundle("version 1.3.0.0\n");
    EXPECT_EQ(wg::UpdateSignature::signedVersion(*signedOne.list, *signedOne.signature), (Version{1, 3, 0, 0}));
}

TEST_F(UpdateSignature, OnlyRelativeLinksThatStayInsideTheBundleAreAccepted)
{
    struct Case {
        const char* name;
        QHash<QString, QByteArray> links;
        bool accepted;
    };
    // A target is followed from the folder that holds the link: ../Resources in Contents/MacOS
    // gives Contents/Resources, and .. in Contents gives the bundle's own top, which is still
    // allowed, while ../../secret goes one step above it. The target must also exist, and
    // following must come to an end when a and b point at each other.
    const Case cases[] = {
        {"to a file beside it", {{QStringLiteral("Contents/MacOS/alias"), "Wyrmgate"}}, true},
        {"to a folder up and down", {{QStringLiteral("Contents/MacOS/res"), "../Resources"}}, true},
        {"to the bundle itself", {{QStringLiteral("Contents/top"), ".."}}, true},
        {"through another link", {{QStringLiteral("Contents/a"), "b/Wyrmgate"}, {QStringLiteral("Contents/b"), "MacOS"}},
         true},
        {"absolute, even into the bundle", {{QStringLiteral("Contents/abs"), "/opt/app/newversion/Wyrmgate.app/Contents"}},
         false},
        {"out of the bundle", {{QStringLiteral("Contents/out"), "../../secret"}}, false},
        // Written as if ".." undid "up", but "up" leads to the bundle, whose parent is outside.
        {"out through a link that climbs",
         {{QStringLiteral("Contents/MacOS/up"), "../.."}, {QStringLiteral("Contents/MacOS/esc"), "up/../etc"}}, false},
        {"dangling", {{QStringLiteral("Contents/gone"), "MacOS/missing"}}, false},
        {"through a file", {{QStringLiteral("Contents/odd"), "MacOS/Wyrmgate/x"}}, false},
        {"a loop", {{QStringLiteral("Contents/a"), "b"}, {QStringLiteral("Contents/b"), "a"}}, false},
        {"empty", {{QStringLiteral("Contents/e"), ""}}, false},
    };
    for (const Case& c : cases) {
        wg::UpdateSignature::Contents contents = bundle("version 2.0.0.0\n");
        // Links are not in the signed list, so adding them after signing keeps the signature good
        // and leaves the link check to decide.
        contents.links = c.links;
        QString reason;
        EXPECT_EQ(wg::UpdateSignature::verifyContents(contents, Version{1, 0, 0, 0}, &reason), c.accepted)
            << c.name << ": " << reason.toStdString();
        // Dangling, looping and empty links are reported with the same opening words as links that
        // do leave.
        if (!c.accepted) {
            EXPECT_TRUE(reason.startsWith(QStringLiteral("a link leads out of the bundle: "))) << c.name;
        }
    }
}

// The list names a folder by the files listed in it: any other folder (empty,
// or holding only links) is refused, so no copy of a bundle is stretched by
// folders no one signed.
TEST_F(UpdateSignature, AFolderThatHoldsNoListedFileIsRefused)
{
    struct Case {
        const char* name;
        QStringList folders;
        QHash<QString, QByteArray> links;
        QString refused;  ///< the folder named in the reason; empty: accepted
    };
    // When Contents/MacOS/a and its subfolder b are both unlisted, the reason must name the outer
    // one. The link in Contents/Links leads to a listed file, so that case is refused for its
    // folder and not for its link.
    const Case cases[] = {
        {"only folders that hold listed files", {}, {}, {}},
        {"an empty folder", {QStringLiteral("Contents/Empty")}, {}, QStringLiteral("Contents/Empty")},
        {"empty folders nested in a named one",
         {QStringLiteral("Contents/MacOS/a"), QStringLiteral("Contents/MacOS/a/b")}, {},
         QStringLiteral("Contents/MacOS/a")},
        {"a folder of links only", {QStringLiteral("Contents/Links")},
         {{QStringLiteral("Contents/Links/w"), "../MacOS/Wyrmgate"}}, QStringLiteral("Contents/Links")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wg::UpdateSignature::Contents contents = bundle("version 2.0.0.0\n");
        for (const QString& folder : c.folders)
            contents.folders.insert(folder);
        contents.links = c.links;
        QString reason;
        EXPECT_EQ(wg::UpdateSignature::verifyContents(contents, Version{1, 0, 0, 0}, &reason), c.refused.isEmpty());
        if (!c.refused.isEmpty())
            EXPECT_EQ(reason, QStringLiteral("a folder the file list does not name: ") + c.refused);
    }
}

} // namespace
