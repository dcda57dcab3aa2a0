#include "PaneHostTest.h"

#include "panes/CaptionFit.h"
#include "panes/PaneBinder.h"
#include "panes/VisualEffectsPane.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("VisualEffectsPane");

const QStringList kColumns{
    "Label",           "Type_FD",          "OrientWithGround", "DelayDurationFX", "Imp_HeadCon_Node",
    "Imp_Impact_Node", "Imp_Root_S_Node",  "Imp_Root_M_Node",  "Imp_Root_L_Node", "Imp_Root_H_Node",
    "ProgFX_Impact",   "SoundImpact",      "Dur_HeadCon_Node", "Dur_Impact_Node", "Dur_Root_S_Node",
    "Dur_Root_M_Node", "Dur_Root_L_Node",  "Dur_Root_H_Node",  "ProgFX_Duration", "SoundDuration",
    "ProgFX_Cessation", "SoundCessastion", "Ces_HeadCon_Node", "Ces_Impact_Node", "Ces_Root_S_Node",
    "Ces_Root_M_Node", "Ces_Root_L_Node",  "Ces_Root_H_Node",  "ShakeType",       "ShakeDelay",
    "ShakeDuration",   "LowViolence",      "LowQuality"};

// Row 0 holds "a<n>" in column n, row 1 ("****" as its label) holds "****" everywhere;
// `without` leaves one column out.
QByteArray effects(const QString& without = {})
{
    QStringList columns = kColumns;
    columns.removeAll(without);
    QString text = QStringLiteral("2DA V2.0\n\n   ") + columns.join(u' ') + u'\n';
    QStringList first{QStringLiteral("0")};
    QStringList second{QStringLiteral("****")};
    for (int n = 0; n < columns.size(); ++n) {
        first << QStringLiteral("a%1").arg(n);
        second << QStringLiteral("****");
    }
    return (text + first.join(u' ') + u'\n' + second.join(u' ') + u'\n').toLatin1();
}

class VisualEffectsPaneTest : public PaneHostTest {
protected:
    ContainerPane* open(const QByteArray& text = effects())
    {
        return openText(QStringLiteral("VisualEffects.2da"), text, kType);
    }
};

} // namespace

TEST_F(VisualEffectsPaneTest, FormBeforeAnyRow)
{
    VisualEffectsPane pane;
    EXPECT_EQ(pane.size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(pane).size(), 68);
    for (QLineEdit* edit : pane.findChildren<QLineEdit*>())
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    // Each caption stands level with its field and names its column, but one.
    QStringList captions;
    for (QLabel* caption : pane.findChildren<QLabel*>())
        captions << caption->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("SoundCessastionField")));
    EXPECT_FALSE(captions.contains(QStringLiteral("SoundCessastion")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Dur_Root_H_Node")));
    EXPECT_EQ(pane.findChild<QLineEdit*>(QStringLiteral("Dur_Root_H_NodeField"))->geometry().top(), 566);
    EXPECT_EQ(pane.findChild<QLineEdit*>(QStringLiteral("LowQualityField"))->geometry().top(), 498);
    EXPECT_LE(qAbs(pane.findChild<QLineEdit*>(QStringLiteral("ShakeTypeField"))->geometry().top()
                   - pane.findChild<QLineEdit*>(QStringLiteral("SoundImpactField"))->geometry().top()),
              1);

    const QStringList order = PaneFormChecks::focusOrder(pane, pane);
    ASSERT_EQ(order.size(), 33);
    EXPECT_EQ(order.first(), "Type_FDField");
    EXPECT_EQ(order.mid(13, 9),
              QStringList({"Dur_Root_S_NodeField", "Ces_Root_S_NodeField", "Ces_Impact_NodeField",
                           "Ces_HeadCon_NodeField", "SoundCessastionField", "ProgFX_CessationField",
                           "SoundDurationField", "ProgFX_DurationField", "Ces_Root_M_NodeField"}));
    EXPECT_EQ(order.mid(26),
              QStringList({"ShakeDurationField", "LowViolenceField", "Dur_Root_M_NodeField", "Dur_Root_L_NodeField",
                           "Dur_Root_H_NodeField", "LowQualityField", "LabelField"}));
    EXPECT_EQ(pane.binder().handlerNames().size(), 33);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, kType));
}

TEST_F(VisualEffectsPaneTest, EveryFieldShowsAndWritesItsOwnColumn)
{
    ASSERT_NE(open(), nullptr);
    for (int n = 0; n < kColumns.size(); ++n)
        EXPECT_EQ(field(kColumns.at(n) + QStringLiteral("Field"))->text(), QStringLiteral("a%1").arg(n))
            << kColumns.at(n).toStdString();
    EXPECT_FALSE(window->IsDocumentEdited());
    for (const QString& column : kColumns) {
        SCOPED_TRACE(column.toStdString());
        QList<QStringList> expected = allCells();
        QTest::keyClicks(field(column + QStringLiteral("Field")), QStringLiteral("x"));
        const int index = window->Base2DA->getColumnId(column);
        expected[0][index] += QStringLiteral("x");
        EXPECT_EQ(allCells(), expected);
    }
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(VisualEffectsPaneTest, StarsShowEmptyAndClearingStoresStars)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(1);
    EXPECT_EQ(field("RowField")->text(), "");
    EXPECT_EQ(field("SoundCessastionField")->text(), "");
    EXPECT_FALSE(window->IsDocumentEdited());
    window->ToggleDataShowRow(0);
    retype(QStringLiteral("ShakeTypeField"), QString());
    EXPECT_EQ(cell(0, QStringLiteral("ShakeType")), "****");
}

TEST_F(VisualEffectsPaneTest, OnlyTheLabelRedisplaysTheGridRow)
{
    ASSERT_NE(open(), nullptr);
    QSignalSpy changes(window->gridModel(), &QAbstractItemModel::dataChanged);
    QTest::keyClicks(field("ShakeDelayField"), QStringLiteral("1"));
    EXPECT_EQ(changes.size(), 0);
    QTest::keyClicks(field("LabelField"), QStringLiteral("z"));
    const int column = window->Base2DA->getColumnId(QStringLiteral("Label"));
    EXPECT_EQ(window->gridModel()->index(0, column).data().toString(), QStringLiteral("a0z"));
}

TEST_F(VisualEffectsPaneTest, MissingColumnLoadsEmptyAndCannotBeEdited)
{
    ASSERT_NE(open(effects(QStringLiteral("LowQuality"))), nullptr);
    EXPECT_EQ(field("LowQualityField")->text(), "");
    EXPECT_FALSE(field("LowQualityField")->isEnabled());
    EXPECT_TRUE(field("LowViolenceField")->isEnabled());
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(VisualEffectsPaneTest, CaptionsOfImpactDurationAndCessationAreToldApart)
{
    ContainerPane* pane = open();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(showActive());
    // Each caption shows whole, or its start and end around an ellipsis with the whole text as tooltip.
    QMap<QString, QString> shownBy;
    for (const QLabel* label : pane->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty())
            continue;
        SCOPED_TRACE(text.toStdString());
        const QString shown = CaptionFit::shownText(*label);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        if (shown != text) {
            const qsizetype dots = shown.indexOf(QChar(0x2026));
            ASSERT_GT(dots, 0);
            EXPECT_TRUE(text.startsWith(shown.left(dots)));
            EXPECT_TRUE(text.endsWith(shown.mid(dots + 1)));
            EXPECT_EQ(label->toolTip(), text);
        }
        shownBy.insert(text, shown);
    }
    // What each caption shows stands for its own text alone, so no two show alike.
    for (auto it = shownBy.cbegin(); it != shownBy.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const qsizetype dots = it.value().indexOf(QChar(0x2026));
        for (auto other = shownBy.cbegin(); other != shownBy.cend(); ++other) {
            if (other.key() == it.key())
                continue;
            EXPECT_NE(it.value(), other.value()) << other.key().toStdString();
            if (dots >= 0)
                EXPECT_FALSE(other.key().startsWith(it.value().left(dots)) && other.key().endsWith(it.value().mid(dots + 1)))
                    << it.value().toStdString() << " also stands for " << other.key().toStdString();
        }
    }
    for (const char* node : {"HeadCon", "Impact", "Root_S", "Root_M", "Root_L", "Root_H"}) {
        SCOPED_TRACE(node);
        const QString impact = shownBy.value(QStringLiteral("Imp_%1_Node").arg(QLatin1String(node)));
        const QString duration = shownBy.value(QStringLiteral("Dur_%1_Node").arg(QLatin1String(node)));
        const QString cessation = shownBy.value(QStringLiteral("Ces_%1_Node").arg(QLatin1String(node)));
        EXPECT_TRUE(impact.startsWith(u"Imp")) << impact.toStdString();
        EXPECT_TRUE(duration.startsWith(u"Dur")) << duration.toStdString();
        EXPECT_TRUE(cessation.startsWith(u"Ces")) << cessation.toStdString();
    }
}
