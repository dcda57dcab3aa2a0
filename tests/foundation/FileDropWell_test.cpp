// A widget made a file-drop well: drags with URLs are taken, others refused;
// a drop hands its data over once.
#include "foundation_gui/FileDropWell.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace wg;

TEST(FileDropWell, TakesOnlyDragsAndDropsThatCarryUrls)
{
    QLabel well;
    QList<QList<QUrl>> dropped;
    // The lambda keeps a copy of the URLs, so the checks after the loop do not depend on the event
    // data.
    FileDropWell::install(&well, [&](const QMimeData& data) { dropped.append(data.urls()); });
    EXPECT_TRUE(well.acceptDrops());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.erf")), QUrl::fromLocalFile(QStringLiteral("/tmp/b"))});
    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    // This payload went through setUrls but holds no URL, so it must be refused just like plain
    // text.
    QMimeData noUrls;
    noUrls.setUrls({});

    struct Case {
        QMimeData* data;
        bool taken;
    };
    // The drop is sent even where the enter event was refused, so the drop itself is tested with
    // each payload too. Had the text or the empty list got through, dropped would hold more than
    // one entry below.
    for (const Case& c : {Case{&files, true}, Case{&text, false}, Case{&noUrls, false}}) {
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, c.data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&well, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        QDropEvent drop(QPoint(1, 1), Qt::CopyAction, c.data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&well, &drop);
    }
    // ASSERT ends the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0].size(), 2);
    EXPECT_EQ(dropped[0][0].toLocalFile(), QStringLiteral("/tmp/a.erf"));
}
