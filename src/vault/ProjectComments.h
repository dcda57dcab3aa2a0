#pragma once

#include "web/JSONItem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wg {

// One user comment on an older vault entry, as the entry's page shows it:
// post date, poster, the poster's member id, body and vote. The project
// record fills it from the page and writes its JSON object; nothing reads a
// comment back from JSON. Main thread only.
class ProjectComments {
public:
    // Reads the page's date text: "2009-03-15 14:05:09" (seconds optional) or
    // "03-15-2009". A time with a year of 1970 or earlier keeps today's date;
    // a text that fits neither form leaves the date as it was.
    void setPostDate(const QString& text);
    void setPostDate(const std::optional<QDateTime>& date) { dPostDate = date; }
    // The date as SQL date-time text; empty without one.
    [[nodiscard]] QString PostDate() const;

    [[nodiscard]] QString Poster() const { return sPoster; }
    void setPoster(const QString& text) { sPoster = text; }
    [[nodiscard]] qint32 PosterVaultId() const { return iPosterVaultId; }
    void setPosterVaultId(qint32 id) { iPosterVaultId = id; }
    // The number the text begins with; 0 when it begins with none.
    void setPosterVaultId(const QString& text);
    [[nodiscard]] QString CommentBody() const { return sCommentBody; }
    void setCommentBody(const QString& text) { sCommentBody = text; }
    [[nodiscard]] QString Vote() const { return sVote; }
    void setVote(const QString& text) { sVote = text; }

    // "PostDate", "PosterVaultId", "Poster", "CommentBody", "Vote", all strings;
    // the poster and body in the HTML normal form.
    [[nodiscard]] JSONItem toJson() const;

private:
    std::optional<QDateTime> dPostDate;
    qint32 iPosterVaultId = 0;
    QString sPoster;
    QString sCommentBody;
    QString sVote;
};

} // namespace wg
