/*
 * Pins down a map that finds keys in any case yet lists them by first insertion, through
 * replacement, removal and later inserts.
 */
#include "platform/CiMap.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(CiMap, LookupIgnoresCaseAndKeepsInsertionOrder)
{
    CiMap<int> map;
    map.insert(QStringLiteral("Zeta"), 1);
    map.insert(QStringLiteral("alpha"), 2);
    map.insert(QStringLiteral("Mid"), 3);
    map.insert(QStringLiteral("ZETA"), 4);  // replaces, keeps place and first spelling

    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Mid")}));
    EXPECT_EQ(map.values(), (QList<int>{4, 2, 3}));
    EXPECT_EQ(map.value(QStringLiteral("ALPHA")), 2);
    EXPECT_TRUE(map.contains(QStringLiteral("mid")));
    EXPECT_EQ(map.value(QStringLiteral("missing"), -1), -1);
    // A missing key gives a null pointer here, so callers must test the result before using it.
    EXPECT_EQ(map.find(QStringLiteral("missing")), nullptr);
}

TEST(CiMap, RemoveKeepsTheOthersInOrderAndFindable)
{
    CiMap<QString> map;
    for (const char* k : {"a", "B", "c", "D"})
        map.insert(QString::fromLatin1(k), QString::fromLatin1(k).toUpper());
    EXPECT_TRUE(map.remove(QStringLiteral("b")));
    EXPECT_FALSE(map.remove(QStringLiteral("b")));
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("D")}));
    // Removing B shifts D from index 3 to 2; a lookup still using the old position would miss it.
    EXPECT_EQ(map.value(QStringLiteral("d")), QStringLiteral("D"));
    EXPECT_EQ(map.value(QStringLiteral("C")), QStringLiteral("C"));
    // Three entries remain, so the new one goes to index 3, the end, not into B's old place.
    map.insert(QStringLiteral("e"), QStringLiteral("E"));
    EXPECT_EQ(map.keyAt(3), QStringLiteral("e"));
}

TEST(CiMap, NonAsciiKeysFoldCase)
{
    CiMap<int> map;
    // Folding only A to Z would keep these two spellings apart.
    map.insert(QStringLiteral("Ärger"), 1);
    EXPECT_EQ(map.value(QStringLiteral("äRGER")), 1);
}
