// The older vault site's entry pages: loading (network or page cache),
// the ordinary and fan-fiction page readers and the comment pages.
#include "vault/ProjectItem.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "foundation/KestinUtilitiesSystem.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "platform/WholeFileSave.h"
#include "vault/ProjectComments.h"
#include "vault/ProjectDownload.h"
#include "vault/VaultValues.h"
#include "web/InternetTools.h"
#include "web/KestinHTTP.h"
#include "web/OldVaultPage.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {
// This row marks an entry the site withholds. VaultLoadData looks for it both in a fresh answer
// and in the page it finally reads, so a cached copy holding it is not parsed either.
const QString kNotApproved = u"<tr><td><h1>This Entry is Not Approved</h1></td></tr>"_s;
constexpr qint64 kCacheSeconds = 1209600;  // 14 days

// Cuts compare exactly, as the page's markup is written.
QString between(const QString& text, const QString& start, const QString& end,
                Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // The end marker is searched only behind the start marker, so an earlier occurrence of it does
    // no harm. If either marker is missing the result is empty, which callers take as "not on this
    // page".
    const qsizetype a = text.indexOf(start, 0, cs);
    if (a < 0)
        return {};
    const qsizetype from = a + start.size();
    const qsizetype b = text.indexOf(end, from, cs);
    if (b < 0)
        return {};
    return text.mid(from, b - from);
}

// Unlike before(), a missing marker gives an empty text here: without the marker nothing is known
// to follow it.
QString after(const QString& text, const QString& marker, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const qsizetype a = text.indexOf(marker, 0, cs);
    return a < 0 ? QString() : text.mid(a + marker.size());
}

// A missing marker gives the whole text back, so the last cell of a row, with no further tag
// behind it, is still read.
QString before(const QString& text, const QString& marker)
{
    const qsizetype a = text.indexOf(marker);
    return a < 0 ? text : text.left(a);
}

// Trimming comes last, so blanks that appear only once the HTML is unescaped are cut as well.
QString cleaned(const QString& text) { return KestinUtilities::UnserializeHTML(text).trimmed(); }

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The file name without a folder part of any of the three kinds.
QString plainName(const QString& name)
{
    // The first kind of separator found decides. "C:\mods\a.hak" holds no slash, so it is cut at
    // its last backslash and leaves "a.hak"; the colon counts only for a name with neither, such
    // as "Disk:a.hak".
    for (const QString& separator : {u"/"_s, u"\\"_s, u":"_s}) {
        if (name.contains(separator))
            return name.mid(name.lastIndexOf(separator) + 1);
    }
    return name;
}
} // namespace

QString ProjectItem::cacheFileName(const QString& category, qint32 id)
{
    // The category comes from a page or a JSON answer: it may only name a
    // file inside the cache folder.
    QString safe;
    // Everything but ASCII letters, digits, "_" and "-" becomes "_". "../x" with id 12 gives
    // "vlt____x12.html", which holds no separator and so stays one plain file name.
    for (const QChar c : category)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-' ? c : u'_';
    return u"vlt_"_s + safe + QString::number(id) + u".html"_s;
}

QString ProjectItem::GetURL() const
{
    if (iVaultId < 1 || sVaultCategory.isEmpty())
        return {};
    return ServiceAddresses::address(ServiceAddress::OldVaultSite) + u"View.php?view="_s + sVaultCategory
           + u".Detail&id="_s + QString::number(iVaultId);
}

// Loads an entry in two layers: the vault API's record first, then the older site's page over it,
// taken from the network or the page cache. Leaving early keeps what the API lookup filled in,
// with bStatusLoadStatus false.
void ProjectItem::VaultLoadData(const QString& categoryArgument, qint32 idArgument)
{
    cascading(u"ProjectItem.VaultLoadData"_s, [&] {
        QString category = categoryArgument;
        qint32 id = idArgument;
        // The arguments count only as a pair. An id of 12 with an empty category uses neither, and
        // both values come from the item instead, so an id is never joined to another entry's
        // category.
        if (id >= 1 && !category.isEmpty()) {
            setVaultCategory(category);
            setVaultId(id);
        } else {
            category = sVaultCategory;
            id = iVaultId;
        }
        // The lookup runs before the page is read because it fills this item from the API's
        // record; values the page readers set later replace those. The id it found is kept aside
        // until the end, and -1 stands for no project found.
        const qint32 apiId = LookupByVaultID(category, id) ? iLastResultAPIId : -1;
        bStatusLoadStatus = false;
        bStatusHasFile = false;

        const FolderItem folder = NeverwinterFunctions::GetVaultStorageFolder();
        if (folder.isNull() || !folder.Exists())
            throw IOException(u"The page cache folder \"VaultContents\" can't be created"_s);
        const FolderItem cache(QDir(folder.path()).filePath(cacheFileName(category, id)));
        if (cache.Exists())
            bStatusHasFile = true;

        KestinHTTP http;
        OldVaultPage::bound(http);
        http.setStop(m_stop);
        const QString address = NeverwinterFunctions::SourceURLgenerate(category, id);
        if (address.isEmpty())
            return;
        // A copy changed within the last 14 days is used without asking the site. One 15 days old
        // is fetched again, but stays on disk as the fallback below.
        const bool fresh = cache.Exists()
                           && cache.ModificationDate() >= Services::clock().now().addSecs(-kCacheSeconds);
        QString fetched;
        if (!fresh) {
            KestinUtilities::PauseTicks(1);
            // Latin-1 maps each byte to one character and back, so toLatin1() below writes the
            // very bytes that came, whatever encoding the page really has.
            fetched = QString::fromLatin1(http.Get(address, 3));
        }
        // A refused entry is treated as no answer at all: it is not written over the cached copy,
        // and an older copy on disk may still be shown.
        if (fetched.contains(kNotApproved))
            fetched.clear();
        QString page;
        if (!fetched.isEmpty() && http.GetResultCode() == 200) {
            if (!dProperties)
                dProperties.emplace();
            if (bPrefCacheVaultPages) {
                // The page is shown from the answer; a cache that cannot be
                // written only means the next look fetches it again.
                (void)WholeFileSave::save(cache.path(), fetched.toLatin1());
            }
            bStatusHasFile = true;
            page = fetched;
        } else if (cache.Exists()) {
            // Reached with a fresh copy, for which nothing was fetched, and also with an outdated
            // one when the fetch gave no usable page. An old page is preferred to none.
            QFile in(cache.path());
            if (in.open(QIODevice::ReadOnly))
                page = QString::fromLatin1(in.readAll());
            if (!page.isEmpty())
                bStatusHasFile = true;
        }
        if (page.isEmpty() || page.contains(kNotApproved))
            return;
        // The category and id used for the request are passed on, since the page readers below may
        // set the item's own to what the page names.
        processVaultComments(page, category, id);
        bStatusHasFile = true;
        if (same(category, u"FanFiction"_s) || same(category, u"Fan Fiction"_s))
            parseVaultFanFictionHTML(page);
        else
            parseVaultHTML(page);
        // Set last, and only once a page was read. An entry the API does not know ends with -1,
        // which SaveToAPI sends as a new project.
        iId = apiId;
    });
}

// Reads an ordinary entry page by cutting between fixed markers. The data table is walked row by
// row, and the number of cells in a row tells what it is: two for a label and value, one for a
// heading or text, five for a download.
void ProjectItem::parseVaultHTML(const QString& text)
{
    cascading(u"ProjectItem.parseVaultHTML"_s, [&] {
        if (text.contains(kNotApproved))
            return;
        const QString data = between(text, u"<!------Start of Data"_s, u"<!------End of Data--->"_s);
        const QString entry = between(data, u"?UID="_s, u"&"_s);
        if (!entry.isEmpty())
            setVaultId(entry);
        const QString section = between(data, u"&WHICHSECTION="_s, u"&"_s);
        if (!section.isEmpty())
            setVaultCategory(section);
        setCategory(NeverwinterFunctions::StringToAPICategory(section));
        const QString game = NeverwinterFunctions::StringCategoryToGamversion(section);
        // Each flag is cleared only when the section belongs to the other game alone. "NWN2" gives
        // nwn1 false and nwn2 true; a game text that is neither "NWN1" nor "NWN2" sets both.
        setFlagValue(u"nwn1"_s, !same(game, u"NWN2"_s));
        setFlagValue(u"nwn2"_s, !same(game, u"NWN1"_s));

        const QString title = between(text, u"<!------Column #1 - Title, Screens, Data--->"_s,
                                      u"<!------START OF IMAGE CODE--->"_s);
        const QString rating = between(title, u"<span class=\"file_score\">"_s, u"</span>"_s);
        // The outer cut keeps the stretch from the score to the stats anchor, such as
        // "8.5</span><br>123 votes<br>", and the inner one takes "123" from it. Cutting at "<br>"
        // in the whole title block could hit an unrelated line break.
        const QString votes = between(between(title, u"<span class=\"file_score\">"_s, u"<a name=\"stats\">"_s),
                                      u"<br>"_s, u" votes<br>"_s);
        setPropertyValue(u"VaultRating"_s, rating);
        setPropertyValue(u"Votes"_s, votes);

        const QStringList rows = between(data, u"<tr>"_s, u"</TABLE>"_s).split(u"</tr>"_s);
        QString pending;
        for (const QString& row : rows) {
            EventYield::yieldNow();
            // A piece without a cell is no row at all.
            if (!row.contains(u"<td"))
                continue;
            // The first cell's opening tag is removed here, so the text starts with that cell's
            // content and splitting at "<td" gives one piece per cell.
            const QString cellText = after(after(row, u"<td"_s), u">"_s);
            const qsizetype cells = cellText.split(u"<td"_s).size();
            if (cells == 2) {
                const QString label = cleaned(before(cellText, u"<"_s));
                QString value = cleaned(between(after(cellText, u"<td"_s), u">"_s, u"</td>"_s));
                // A cell showing only the word "Link" would say nothing as a property, so the
                // address behind it is stored instead.
                if (same(value, u"Link"_s))
                    value = between(cellText, u"href=\""_s, u"\">"_s);
                // The label is remembered for the rows that follow: a description stands in a
                // one-cell row of its own, below the row that names it.
                pending = label;
                if (same(label, u"Author"_s)) {
                    setAuthor(value);
                    const QString authorId = cleaned(between(cellText, u"User.Profile&id="_s, u"\">"_s));
                    // An id without a positive leading number is passed over, so an author id
                    // already known, for instance from the API, is not lost.
                    if (!authorId.isEmpty() && VaultValues::leadingInt(authorId) > 0)
                        setAuthorId(authorId);
                } else {
                    value.remove(u"<a href=\"#Files\" title=\"Downloads Below\">"_s, Qt::CaseInsensitive);
                    value.remove(u"</a>"_s, Qt::CaseInsensitive);
                    if (!label.isEmpty() && !value.isEmpty())
                        setPropertyValue(label, value);
                }
            } else if (cells == 1) {
                const QString content = cleaned(before(cellText, u"<"_s));
                if (same(pending, u"Description"_s)) {
                    if (!content.isEmpty())
                        setDescription(content);
                } else {
                    pending = content;
                }
            } else if (cells == 5) {
                readDownloadRow(cellText);
                pending.clear();
            }
        }
        bStatusLoadStatus = true;
    });
}

// Expects the row as parseVaultHTML cut it, with the first cell's opening tag gone. Records are
// found by file name, so a row updates the download the API already gave instead of adding a
// second one.
void ProjectItem::readDownloadRow(const QString& cellText)
{
    const QString cell1 = before(cellText, u"<td"_s);
    QString address = between(cell1, u"href="_s, u"class="_s).trimmed();
    address = KestinHTTP::Unquote(address).trimmed();
    address = InternetTools::ExtrapolateFullURL(address, ServiceAddresses::address(ServiceAddress::OldVaultSite));
    // The first ">" left in the cell closes the link's own tag, so the link's text is taken:
    // 'class="x">a.zip</a>' gives "a.zip".
    const QString fileName = plainName(between(cell1, u">"_s, u"<"_s));
    const QString info = after(between(cell1, u"<span>"_s, u"</span>"_s, Qt::CaseInsensitive), u"<br>"_s,
                               Qt::CaseInsensitive);
    // The line reads "Submitted: A / Last Updated: B". The first date ends at the " / ", the
    // second runs to the end of the text.
    const QString submitted = between(info, u"Submitted: "_s, u" / "_s);
    const QString updated = after(info, u"Last Updated:"_s);
    const QStringList pieces = cellText.split(u"<td"_s);
    // Cells are counted from 1. A missing one gives an empty text, as QStringList::value() does
    // not fail past the end. Only cells 2 to 5 may be asked for: the first has no opening tag left
    // to skip.
    const auto cell = [&](int k) { return cleaned(after(pieces.value(k - 1), u">"_s)); };

    if (!dDownloads)
        dDownloads.emplace();
    std::shared_ptr<ProjectDownload> record = dDownloads->value(fileName);
    const std::optional<QDateTime> rowDate = NeverwinterFunctions::vaultDateStringToDate(updated);
    // A known record gives way to a new one when the page's date is later, or when the record has
    // no date and the page does. If the page's date can't be read, the record stays.
    if (record && rowDate && (!record->UpdatedDate() || *record->UpdatedDate() < *rowDate))
        record.reset();
    if (!record) {
        record = std::make_shared<ProjectDownload>();
        // The page's size goes only into a new record; one that was kept retains its own size,
        // while the fields below are overwritten either way.
        record->setSize(cell(3));
    }
    record->setName(fileName);
    record->setURL(address);
    record->setVaultDownloads(cell(4));
    record->setType(cell(2));
    record->setUpdated(updated);
    record->setSubmitted(submitted);
    record->setDescription(cell(5));
    const QString name = record->Name();
    if (!name.isEmpty())
        dDownloads->insert(name, record);
}

// Fan-fiction pages have no data table, so each value is cut straight out of the markup. The
// entry's id is not read here and stays as the caller set it.
void ProjectItem::parseVaultFanFictionHTML(const QString& text)
{
    cascading(u"ProjectItem.parseVaultFanFictionHTML"_s, [&] {
        // A page that still shows the placeholder "{Data:Name}" was sent with its template
        // unfilled and holds no entry.
        if (text.contains(kNotApproved) || text.contains(u"{Data:Name}"))
            return;
        const QString title = between(text, u"<span class=\"pageheader\">"_s, u"</span>"_s);
        // The cut stops at "/a>" and so keeps the "<" before it, which ends the name below. From
        // '=42">Ann<' come the id "42" and the name "Ann".
        const QString authorLink = between(text, u"<a href=\"View.php?view=User.Profile&id"_s, u"/a>"_s);
        const QString rating = between(text, u"<span class=\"file_score\">"_s, u"</span>"_s);
        QString votes;
        if (text.contains(u"<a name=\"stats\">"))
            votes = between(between(text, u"<span class=\"file_score\">"_s, u"<a name=\"stats\">"_s),
                            u"</span><br>"_s, u" votes<br>"_s);
        const QString authorId = between(authorLink, u"="_s, u"\">"_s);
        const QString authorName = between(authorLink, u"\">"_s, u"<"_s);
        const QString added = between(text, u"Added:"_s, u" Last Updated:"_s);
        const QString updated = between(text, u"Last Updated:"_s, u"<BR><BR>"_s);
        const QString section = between(text, u"<div class=Section1>"_s, u"</div>"_s);
        QString story;
        if (!section.isEmpty()) {
            // Three attempts, from narrow to wide: the styled span, the same start up to the
            // small-print paragraph when the span is not closed within the section, then the whole
            // section with its markup.
            story = between(section, u"<span style='font-size:12.0pt'>"_s, u"</span>"_s);
            if (story.isEmpty())
                story = between(section, u"<span style='font-size:12.0pt'>"_s, u"<P><FONT SIZE=\"-1\">"_s);
            if (story.isEmpty())
                story = section;
        } else {
            story = after(between(text, u"<span class=\"pageheader\">"_s, u"<P><FONT SIZE=\"-1\">"_s), u"<p>"_s);
        }
        setVaultCategory(u"FanFiction"_s);
        setCategory(NeverwinterFunctions::StringToAPICategory(u"FanFiction"_s));
        setAuthorId(authorId);
        setProjectName(KestinUtilities::UnserializeHTML(title));
        setAuthor(KestinUtilities::UnserializeHTML(authorName));
        setPropertyValue(u"story"_s, KestinUtilities::UnserializeHTML(story));
        setPropertyValue(u"VaultRating"_s, rating);
        setPropertyValue(u"Votes"_s, votes);
        setUpdated(updated);
        setSubmitted(added);
        bStatusLoadStatus = true;
    });
}

// Reads the comments of the page already loaded, then fetches the further comment pages one at a
// time. It stops at the first page that fails or holds no comment, and what was read until then is
// kept.
void ProjectItem::processVaultComments(const QString& text, const QString& category, qint32 id)
{
    const QString startMarker = u"<font face=\"Arial\" size=\"2\"><b>Comments"_s;
    const QString endMarker = u"<a name=\"NewComment\" />"_s;
    const QString block = between(text, startMarker, endMarker);
    const qint32 count = VaultValues::leadingInt(between(block, u"("_s, u")"_s));
    if (count <= 0)
        return;
    // The count is the page's word: thirty comments a page, but never more
    // than kMaxCommentPages pages, and reading stops at a page without one.
    constexpr qint64 kMaxCommentPages = 100;
    // Rounds up: 60 comments give 2 pages, 61 give 3. The sum is made in 64 bits because a count
    // near the 32-bit limit would overflow when 29 is added.
    const auto pages = static_cast<qint32>(std::min<qint64>((qint64(count) + 29) / 30, kMaxCommentPages));
    // The vault API's copy already holds every comment when its count is the
    // page's: nothing to read again.
    if (iCommentsCount > 0 && iCommentsCount == count)
        return;
    if (!dComments)
        dComments.emplace();
    // Each page is read into comments as it comes and then let go, so only
    // the comments stay, and they stop at a total: what a hostile site sends
    // never piles up page on page.
    qint64 kept = 0;
    // Both totals run across all pages of the entry, not per page, as the reader below captures
    // them by reference.
    qint64 taken = 0;
    const QString separator = u"<table cellspacing=1 cellpadding=10 border=0 width=100% class=\"fmstborder\">"_s;
    const auto takeComments = [&](const QString& pageBlock) {
        // After the last piece, "at" lies beyond the end and the loop stops. A block that ends
        // exactly with a separator gives one more, empty piece, which is skipped for having no
        // comment body.
        for (qsizetype at = 0; at <= pageBlock.size();) {
            qsizetype next = pageBlock.indexOf(separator, at);
            if (next < 0)
                next = pageBlock.size();
            const QString piece = pageBlock.mid(at, next - at);
            at = next + separator.size();
            EventYield::yieldNow();
            if (!piece.contains(u"comment_body", Qt::CaseInsensitive))
                continue;
            auto comment = std::make_shared<ProjectComments>();
            const QString posted = between(piece, u"Posted by <b>"_s, u"</span>"_s);
            // A poster is shown in one of three ways: with a profile link, which gives id and
            // name; with a mail or web link, which gives the name only; or as plain text.
            if (posted.contains(u"User.Profile&id=", Qt::CaseInsensitive)) {
                comment->setPosterVaultId(between(posted, u"User.Profile&id="_s, u"\">"_s));
                comment->setPoster(between(posted, u"\">"_s, u"</a>"_s));
            } else if (posted.contains(u"mailto:", Qt::CaseInsensitive) ||
                       posted.contains(u"href=", Qt::CaseInsensitive)) {
                comment->setPosterVaultId(QString());
                comment->setPoster(between(posted, u"\">"_s, u"</a>"_s));
            } else {
                comment->setPosterVaultId(QString());
                // The last parenthesis is the cut, so one within the name survives: "Ann (old)
                // (guest)" leaves "Ann (old) ". Without any parenthesis the poster stays empty.
                const qsizetype open = posted.lastIndexOf(u'(');
                comment->setPoster(open < 0 ? QString() : posted.left(open));
            }
            comment->setPostDate(between(posted, u"</b> at "_s, u"</i>"_s));
            comment->setCommentBody(between(piece, u"<span class=\"comment_body\">"_s, u"</span>"_s));
            comment->setVote(between(piece, u"&nbsp;&nbsp;&nbsp;&nbsp;Voted "_s, u"<br>"_s));
            const qint64 size = comment->Poster().size() + comment->PostDate().size() + comment->CommentBody().size() +
                                comment->Vote().size();
            // Tested before the comment is stored, so neither limit is ever passed. False tells
            // the caller to end the whole reading, not just this page; comments already stored
            // remain.
            if (taken >= kMaxComments || kept + size > kMaxCommentText)
                return false;
            kept += size;
            ++taken;
            dComments->insert(comment->PostDate(), comment);
        }
        return true;
    };
    if (!takeComments(block))
        return;
    KestinHTTP http;
    OldVaultPage::bound(http);
    // A window closed mid-entry reads no further comment page.
    http.setStop(m_stop);
    // Starts at 2, as the first page's comments came with the entry page itself.
    for (qint32 page = 2; page <= pages; ++page) {
        const QString address =
            NeverwinterFunctions::SourceURLgenerate(category, id) + u"&comment_page="_s + QString::number(page);
        KestinUtilities::PauseTicks(1);
        QString more;
        {
            // The braces let the raw answer go before its comments are read, so only the cut block
            // is held meanwhile. A failed request leaves that block empty, which ends the loop
            // below.
            const QByteArray answer = http.Get(address, 3);
            if (!answer.isEmpty() && http.GetResultCode() == 200)
                more = between(QString::fromLatin1(answer), startMarker, endMarker);
            http.Reset();  // the client's copy of the page goes too
        }
        if (!more.contains(u"comment_body"_s, Qt::CaseInsensitive))
            break;
        if (!takeComments(more))
            break;
        EventYield::yieldNow();
    }
}

} // namespace wg
