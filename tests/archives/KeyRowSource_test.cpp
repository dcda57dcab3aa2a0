// The KEY window's list of an index shown in place: every row's name, type,
// size text and key as the list model gives them to the view.
#include "archives/gui/KeyRowSource.h"

#include "ArchiveBytes.h"
#include "archives/KEY.h"
#include "archives/gui/ResourceListModel.h"
#include "support/TempRoot.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <memory>

using namespace wg;
using namespace wg::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint32 kBif = 1048576;  // id = BIF index x 2^20 + item index

struct ListedRow {
    KeyEntry entry;
    QString name;
    QString type;
    QString size;
    QString key;
};

// BIF 0 is present with items of 5, 1536, 0 and 2048 bytes; BIF 1 is named
// but missing; no BIF 5 is named. Names of every shape the key table holds.
const ListedRow kRows[] = {
    {{"abc", 2017, 0}, u"abc"_s, u"2da"_s, u"5 bytes"_s, u"abc.2da"_s},
    {{"ABCDEFGHIJKLMNOP", 2009, 1}, u"ABCDEFGHIJKLMNOP"_s, u"nss"_s, u"1.5 KB"_s, u"ABCDEFGHIJKLMNOP.nss"_s},
    {{"fifteen_chars_x ", 2027, 2}, u"fifteen_chars_x"_s, u"utc"_s, u"0 bytes"_s, u"fifteen_chars_x.utc"_s},
    {{"sp ", 2017, 3}, u"sp "_s, u"2da"_s, u"2 KB"_s, u"sp .2da"_s},
    {{"Caf\xE9", 2017, 3}, u"Caf\u00E9"_s, u"2da"_s, u"2 KB"_s, u"Caf\u00E9.2da"_s},
    {{"euro\x80", 2009, 0}, u"euro\u20AC"_s, u"nss"_s, u"5 bytes"_s, u"euro\u20AC.nss"_s},
    {{"a", 65000, 1}, u"a"_s, u"???"_s, u"1.5 KB"_s, u"a.???65000"_s},
    {{"pastitems", 2017, 4}, u"pastitems"_s, u"2da"_s, u"BIF missing"_s, u"pastitems.2da"_s},
    {{"inmissing", 2017, kBif + 1}, u"inmissing"_s, u"2da"_s, u"BIF missing"_s, u"inmissing.2da"_s},
    {{"nobif", 2017, 5 * kBif}, u"nobif"_s, u"2da"_s, u"0 bytes"_s, u"nobif.2da"_s},
    {{"negative", 2017, -1}, u"negative"_s, u"2da"_s, u"BIF missing"_s, u"negative.2da"_s},
    {{"digits_09_AZ_az_", 2017, 2}, u"digits_09_AZ_az_"_s, u"2da"_s, u"0 bytes"_s, u"digits_09_AZ_az_.2da"_s},
};

class KeyRowSourceTest : public TempRootTest {};

TEST_F(KeyRowSourceTest, EveryRowShowsItsNameTypeSizeAndKey)
{
    writeFile(u"game/data/one.bif"_s, buildBif({QByteArray(5, 'a'), QByteArray(1536, 'b'), {}, QByteArray(2048, 'c')}));
    QList<KeyEntry> entries;
    for (const ListedRow& row : kRows)
        entries.append(row.entry);
    // Read again in other letters: the row keeps its place and shows the later entry.
    entries.append({"ABC", 2017, 3});
    auto key = std::make_shared<KEY>();
    ASSERT_TRUE(key->Read(FolderItem(writeFile(u"game/chitin.key"_s, buildKey({"data\\one.bif", "data\\two.bif"}, entries)))));

    ResourceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSource(std::make_shared<KeyRowSource>(key));
    const int count = int(std::size(kRows));
    ASSERT_EQ(model.rowCount(), count);
    // Twice, the second time bottom up, as a view scrolled back shows them.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const int r = pass == 0 ? i : count - 1 - i;
            const ListedRow& row = r == 0 ? ListedRow{{}, u"ABC"_s, u"2da"_s, u"2 KB"_s, u"ABC.2da"_s} : kRows[r];
            SCOPED_TRACE(row.key.toStdString());
            EXPECT_EQ(model.index(r, 0).data().toString(), row.name);
            EXPECT_EQ(model.index(r, 1).data().toString(), row.type);
            EXPECT_EQ(model.index(r, 2).data().toString(), row.size);
            EXPECT_EQ(model.index(r, 0).data(Qt::UserRole).toString(), row.key);
            EXPECT_EQ(model.rowOfKey(row.key.toUpper()), r);
        }
    }
    // Cells outside the table have no index.
    const QModelIndex cell = model.index(0, 0);
    for (const auto& [row, column, parent] :
         {std::tuple{-1, 0, QModelIndex()}, std::tuple{count, 0, QModelIndex()}, std::tuple{0, -1, QModelIndex()},
          std::tuple{0, 4, QModelIndex()}, std::tuple{0, 0, cell}}) {
        SCOPED_TRACE(testing::Message() << row << ", " << column << (parent.isValid() ? " under a cell" : ""));
        EXPECT_FALSE(model.index(row, column, parent).isValid());
    }
    EXPECT_TRUE(model.index(count - 1, 3).isValid());
}

} // namespace
