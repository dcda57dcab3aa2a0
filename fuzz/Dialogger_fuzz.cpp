// libFuzzer target for the talk-table reader and writer: any bytes are opened
// from memory, every entry is looked up, and a table that opens is written
// and read back, which must give the same entries (texts, sound resrefs and
// lengths).
#include "formats/Dialogger.h"
#include "platform/RuntimeException.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace wg;

namespace {

// Written tables go to memory-backed storage when there is some, so that the
// per-run file write stays cheap.
const QString& outputPath()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/dialogger-fuzz-XXXXXX")
                                                                      : QDir::tempPath() + QStringLiteral("/dialogger-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("written.tlk"));
    return path;
}

[[noreturn]] void mismatch(qint32 index, const char* what)
{
    std::fprintf(stderr, "entry %d: %s differs after a round trip\n", index, what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    Dialogger table;
    if (!table.openTLKFile(buffer))
        return 0;

    for (qint32 i = -1; i <= table.Count(); ++i) {
        QString text;
        (void)table.GetStringForIndex(i, text);
        (void)table.GetStringForIndex(i + 16777216);
        (void)table.GetResRefForIndex(i);
        (void)table.GetSoundLengthForIndex(i);
    }
    // A table whose entries decode to far more text than it holds is refused
    // with an error; so is a save of text its encoding cannot hold.
    try {
        table.ReadAllIntoDictionary();
    } catch (const UnsupportedFormatException&) {
        return 0;
    }

    const FolderItem out(outputPath());
    try {
        if (!table.WriteTLKFile(out))
            return 0;
    } catch (const UnsupportedFormatException&) {
        return 0;
    }
    Dialogger again;
    if (!again.openTLKFile(out))
        mismatch(-1, "the header");
    again.bstreamkeepopen = true;
    const qint32 written = again.Count();
    for (qint32 i = 1; i <= written; ++i) {
        const QString expected = table.dictData->value(i);
        if (again.GetStringForIndex(i) != expected)
            mismatch(i, "text");
        if (again.GetResRefForIndex(i) != table.GetResRefForIndex(i))
            mismatch(i, "sound resref");
        if (again.GetSoundLengthForIndex(i) != table.GetSoundLengthForIndex(i))
            mismatch(i, "sound length");
    }
    return 0;
}
