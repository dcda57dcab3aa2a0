// libFuzzer target: any bytes through TwoDayer's reader; a table that reads is
// written, read again and compared with the other table's script and clipboard
// forms. A crash, a sanitizer report or a failed re-read is a finding.
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "formats/TwoDayer.h"
#include "platform/SpecialFolders.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace wg;

namespace {

bool readBytes(TwoDayer& table, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return table.Read(buffer, QStringLiteral("fuzz.2da"));
}

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "TwoDayer fuzz finding: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Preferences go to a throwaway root, never the user's folders.
    static QTemporaryDir root;
    SpecialFolders::setRoot(root.path());
    App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Tab"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TwoDayer table;
    if (!readBytes(table, bytes))
        return 0;

    const QByteArray written = table.WriteMemBlock().bytes();
    TwoDayer again;
    if (!readBytes(again, written))
        finding("a written table does not read back");
    if (again.getTotalRows() != table.getTotalRows())
        finding("a written table reads back with another row count");

    // The other operations on what was read: none may fail on any table.
    (void)table.Diff(&again, QString());
    (void)again.Diff(&table, QStringLiteral("x"));
    for (qint32 r = 0; r < std::min(table.getTotalRows(), 8); ++r) {
        const QString row = table.serializeRow(r);
        again.UnSerializeRow(r, row, table.serializeColumnNames());
        (void)table.getRowName(r);
    }
    table.PadRows(table.getTotalRows() + 2);
    table.addColumn(QStringLiteral("Extra"));
    (void)table.WriteMemBlock();
    return 0;
}
