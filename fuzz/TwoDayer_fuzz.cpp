// libFuzzer target: any bytes through TwoDayer's reader; a table that reads is
// written, read again and compared cell for cell (names and defaults too), then
// put through the script and clipboard forms. A save may refuse a cell the
// format cannot hold; a successful save that reads back different, a crash, a
// sanitizer report or a failed re-read is a finding.
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "formats/TwoDayer.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <algorithm>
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

[[noreturn]] void finding(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "TwoDayer fuzz finding: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// "****" marks an empty value in names as in cells.
QString plain(const QString& text)
{
    return text == u"****" ? QString() : text;
}

void requireSameTable(const TwoDayer& a, const TwoDayer& b)
{
    const qint32 columns = std::max(a.storeColumnCount(), b.storeColumnCount());
    for (qint32 r = 0; r < a.getTotalRows(); ++r) {
        for (qint32 c = 0; c < columns; ++c) {
            if (a.getValue(r, c, true) != b.getValue(r, c, true))
                finding("a cell differs after a save", QStringLiteral("[%1, %2]: '%3' vs '%4'").arg(c).arg(r).arg(a.getValue(r, c, false), b.getValue(r, c, false)));
        }
    }
    for (qint32 c = 1; c < std::max(a.getTotalColumns(), b.getTotalColumns()); ++c) {
        if (plain(a.getColumnName(c)) != plain(b.getColumnName(c)))
            finding("a column name differs after a save", QString::number(c));
    }
    if (a.arrayDefaults().size() >= 2) {
        for (qint32 c = 0; c < std::max(a.arrayDefaults().size(), b.arrayDefaults().size()); ++c) {
            if (a.getDefaultValue(c) != b.getDefaultValue(c))
                finding("a default differs after a save", QString::number(c));
        }
    }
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

    QByteArray written;
    try {
        written = table.WriteMemBlock().bytes();
    } catch (const UnsupportedFormatException&) {
        return 0;  // a cell, name or default the format cannot hold: refused, nothing written
    }
    TwoDayer again;
    if (!readBytes(again, written))
        finding("a written table does not read back");
    if (again.getTotalRows() != table.getTotalRows())
        finding("a written table reads back with another row count");
    requireSameTable(table, again);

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
    try {
        (void)table.WriteMemBlock();
    } catch (const UnsupportedFormatException&) {
    }
    return 0;
}
