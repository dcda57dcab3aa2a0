/*
 * Turns the page's text for a comment into typed fields, and those fields into a JSON object. The
 * date goes in as text, is held as an optional date-time and comes out through PostDate(), which
 * toJson() also uses, so both give the same text. A date text that cannot be read leaves the
 * earlier value standing, so an object filled twice can keep its first date.
 */
#include "vault/ProjectComments.h"

#include "foundation/BugReporterModule.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "vault/VaultValues.h"

#include <QStringList>

namespace wg {

void ProjectComments::setPostDate(const QString& text)
{
    const QStringList fields = text.trimmed().split(u' ');
    const QString dateField = fields.value(0);
    const QString timeField = fields.value(1);
    // The time field decides the form: with one the date reads year-month-day, without one
    // month-day-year.
    if (!timeField.isEmpty()) {
        const QStringList time = timeField.split(u':');
        const QString hour = time.value(0);
        const QString minute = time.value(1);
        if (hour.isEmpty() || minute.isEmpty())
            return;
        // Only the day is taken from the clock: "0000-00-00 14:05" becomes today at 14:05:00.
        QDateTime date = Services::clock().now();
        const QStringList day = dateField.split(u'-');
        QDate d = date.date();
        const QString year = day.value(0);
        if (!year.isEmpty() && VaultValues::leadingInt(year) > 1970) {
            // Out-of-range months and days roll over, as the framework's date did.
            d = QDate(VaultValues::leadingInt(year), 1, 1)
                    .addMonths(VaultValues::leadingInt(day.value(1)) - 1)
                    .addDays(VaultValues::leadingInt(day.value(2)) - 1);
        }
        // Counted from midnight: 14:05:09 gives 50400 + 300 + 9 = 50709 seconds.
        const qint64 seconds = qint64(VaultValues::leadingInt(hour)) * 3600 + qint64(VaultValues::leadingInt(minute)) * 60
                               + VaultValues::leadingInt(time.value(2));
        dPostDate = QDateTime(d, QTime(0, 0)).addSecs(seconds);
        return;
    }
    const QStringList day = dateField.split(u'-');
    const QString year = day.value(2);
    if (year.isEmpty() || VaultValues::leadingInt(year) <= 1970)
        return;
    // Starting from 1 January lets a surplus day carry over: "02-31-2009" goes to 1 February, then
    // 30 days on to 3 March, where QDate(2009, 2, 31) would be invalid.
    const QDate d = QDate(VaultValues::leadingInt(year), 1, 1)
                        .addMonths(VaultValues::leadingInt(day.value(0)) - 1)
                        .addDays(VaultValues::leadingInt(day.value(1)) - 1);
    dPostDate = QDateTime(d, QTime(0, 0));
}

QString ProjectComments::PostDate() const { return VaultValues::sqlDateTime(dPostDate); }

void ProjectComments::setPosterVaultId(const QString& text) { iPosterVaultId = VaultValues::leadingInt(text); }

JSONItem ProjectComments::toJson() const
{
    return cascading(QStringLiteral("ProjectComments.toJson"), [&] {
        JSONItem item;
        item.setValue(QStringLiteral("PostDate"), PostDate());
        item.setValue(QStringLiteral("PosterVaultId"), QString::number(iPosterVaultId));
        item.setValue(QStringLiteral("Poster"), VaultValues::normalised(sPoster));
        item.setValue(QStringLiteral("CommentBody"), VaultValues::normalised(sCommentBody));
        item.setValue(QStringLiteral("Vote"), sVote);
        return item;
    });
}

} // namespace wg
