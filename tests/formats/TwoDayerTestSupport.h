#pragma once

#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "formats/TwoDayer.h"
#include "support/TempRoot.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace wg {

// Reads 2DA text from memory as Read would read a file of that name.
inline bool readText(TwoDayer& table, const QByteArray& bytes, const QString& name = QStringLiteral("test.2da"))
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return table.Read(buffer, name);
}

inline QByteArray writeText(TwoDayer& table)
{
    return table.WriteMemBlock().bytes();
}

inline std::string show(const QByteArray& bytes)
{
    QByteArray out = bytes;
    out.replace("\r", "<CR>").replace("\n", "<LF>\n").replace("\t", "<TAB>");
    return out.toStdString();
}

// Every cell of two tables, "****" and the empty text alike.
inline ::testing::AssertionResult sameCells(const TwoDayer& a, const TwoDayer& b)
{
    if (a.getTotalRows() != b.getTotalRows())
        return ::testing::AssertionFailure() << "rows " << a.getTotalRows() << " vs " << b.getTotalRows();
    const qint32 columns = std::max(a.storeColumnCount(), b.storeColumnCount());
    for (qint32 r = 0; r < a.getTotalRows(); ++r) {
        for (qint32 c = 0; c < columns; ++c) {
            if (a.getValue(r, c, true) != b.getValue(r, c, true))
                return ::testing::AssertionFailure()
                    << "cell [" << c << ", " << r << "]: '" << a.getValue(r, c, false).toStdString() << "' vs '"
                    << b.getValue(r, c, false).toStdString() << "'";
        }
    }
    const qint32 named = std::max(a.getTotalColumns(), b.getTotalColumns());
    for (qint32 c = 1; c < named; ++c) {
        if (a.getColumnName(c) != b.getColumnName(c))
            return ::testing::AssertionFailure() << "name of column " << c << ": '" << a.getColumnName(c).toStdString()
                                                 << "' vs '" << b.getColumnName(c).toStdString() << "'";
    }
    return ::testing::AssertionSuccess();
}

// Special folders and the preferences store under a temporary root; the
// writer's separator is "Tab" unless a test sets it.
class TwoDayerTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Tab"));
    }
    static void useSeparator(const QString& mode) { App::kestinPreferences().Assembler2daSeparator(mode); }
};

} // namespace wg
