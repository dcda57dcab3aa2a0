// The resource list's size column: every row shows its own size's text,
// whatever sizes the rows shown before it had.
#include "archives/gui/ResourceListModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

ResourceListModel::Row rowOfSize(qint64 size, bool bifMissing = false)
{
    ResourceListModel::Row r;
    r.key = u"res_%1.2da"_s.arg(size);
    r.resref = u"res_%1"_s.arg(size);
    r.type = u"2da"_s;
    r.size = size;
    r.bifMissing = bifMissing;
    return r;
}

// Sizes that lie a multiple of 1024 or 2048 apart, read in turn, and sizes
// on both sides of each unit's step.
constexpr qint64 kSizes[] = {0,       2048,       1,          2049,       1023,      3071,      1024,
                             4096,    1025,       5121,       10240,      1048575,   1048576,   1050624,
                             1048576, 1073741823, 1073741824, 1073743872, 2048,      0};

TEST(ResourceListModelTest, SizeColumnShowsEachRowsOwnSizeText)
{
    ResourceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ResourceListModel::Row> rows;
    for (const qint64 size : kSizes)
        rows.push_back(rowOfSize(size));
    rows.push_back(rowOfSize(0, true));
    model.setRows(rows);
    // Twice, the second time bottom up: a text shown once is shown again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < int(std::size(kSizes)); ++i) {
            const int r = pass == 0 ? i : int(std::size(kSizes)) - 1 - i;
            EXPECT_EQ(model.index(r, 2).data().toString(), ResourceListModel::sizeText(kSizes[r])) << kSizes[r];
            EXPECT_EQ(model.index(r, 3).data().toString(), QString::number(kSizes[r]));
        }
        EXPECT_EQ(model.index(int(std::size(kSizes)), 2).data().toString(), u"BIF missing"_s);
    }
    // A row given a new size shows the new size's text.
    model.setRow(1, rowOfSize(4096));
    EXPECT_EQ(model.index(1, 2).data().toString(), ResourceListModel::sizeText(4096));
    EXPECT_EQ(model.index(7, 2).data().toString(), ResourceListModel::sizeText(4096));
    model.setRow(1, rowOfSize(2048));
    EXPECT_EQ(model.index(1, 2).data().toString(), ResourceListModel::sizeText(2048));
}

} // namespace
