#include "vault/VaultAPI.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "platform/EventYield.h"
#include "platform/ServiceAddresses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "web/HTMLEntities.h"
#include "web/JSONItem.h"
#include "vault/ProjectDownload.h"
#include "vault/ProjectItem.h"
#include "vault/VaultValues.h"
#include "web/KestinHTTP.h"

#include <QUrl>

#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace wg {

const QString VaultAPI::kUserAgent = QStringLiteral("Wyrmgate ( Riror Client v0.15.15 compatible )");

VaultAPI::VaultAPI() : StorageAPIBaseURL(ServiceAddresses::address(ServiceAddress::VaultApi)) {}

VaultAPI::~VaultAPI() = default;

namespace {
// Answers are bounded by what they hold: a JSON answer is a few KB, a listing
// of every project a few MB, the version a line. A JSON answer's deadline
// holds however steadily a server trickles bytes; a listing's is only a
// backstop that follows from the rate floor (HTTPSocket::deadlineFor its
// limit), so a listing kept above the floor is never cut for its time.
// Silence ends a request sooner.
constexpr qint64 kJsonAnswerLimit = 8 * 1024 * 1024;
constexpr qint64 kListingLimit = 64 * 1024 * 1024;
constexpr qint64 kVersionLimit = 64 * 1024;
constexpr int kJsonAnswerDeadline = 120;
} // namespace

std::unique_ptr<KestinHTTP> VaultAPI::sendRequest(const QString& method, const QString& path, const QString& body,
                                                  qint32 timeoutFactor,
                                                  const std::function<void(KestinHTTP&)>& beforeSend)
{
    auto http = std::make_unique<KestinHTTP>();
    http->setUserAgent(kUserAgent);
    http->Reset();
    http->setStop(m_wait.current());
    const QString address = StorageAPIBaseURL + path;
    // The client takes 0 or less as "no time-out".
    http->Timeout = timeoutFactor > 0 ? App::kestinPreferences().NetworkGlobalTimeout() * timeoutFactor : -1;
    http->setBodyLimit(kJsonAnswerLimit);
    http->setDeadline(timeoutFactor > 0 ? kJsonAnswerDeadline : 0);
    if (beforeSend)
        beforeSend(*http);
    http->SubmitRestRequest(method, address, body, QStringLiteral("json"));
    m_unusable.clear();
    iStatusCode = http->GetResultCode();
    m_lastErrorCode = http->LastErrorCode();
    m_lastErrorText = http->lastErrorText();
    m_lastHttpStatus = http->HTTPStatusCode();
    return http;
}

QString VaultAPI::lastFailure() const
{
    // The client's reason names the bound or the rule that stopped it.
    const QString reason =
        m_lastErrorText.isEmpty() ? HTTPSocket::describeError(m_lastErrorCode) : m_lastErrorText;
    // A stop is the waiting window's close or the program's end, not a
    // server out of reach nor a cut answer.
    if (m_lastErrorCode == HTTPSocket::kCancelled)
        return QStringLiteral("The request to the vault server ") + StorageAPIBaseURL + QStringLiteral(" was stopped");
    if (m_lastHttpStatus == 0) {
        if (iStatusCode == 0 && m_lastErrorCode == HTTPSocket::kNoError)
            return {};  // nothing was sent
        return QStringLiteral("Could not reach the vault server ") + StorageAPIBaseURL + QStringLiteral(": ") +
               (reason.isEmpty() ? QStringLiteral("no answer") : reason);
    }
    if (m_lastErrorCode != HTTPSocket::kNoError)
        return QStringLiteral("The vault server ") + StorageAPIBaseURL + QStringLiteral(" sent no whole answer: ") +
               reason;
    // An answer without content is no listing or record either.
    if (!HTTPSocket::holdsResource(m_lastHttpStatus))
        return QStringLiteral("The vault server ") + StorageAPIBaseURL + QStringLiteral(" answered with ") +
               HTTPSocket::statusText(m_lastHttpStatus);
    // A 2xx status line whose answer the client still took for none: never
    // an empty reason for a failed request.
    if (iStatusCode != m_lastHttpStatus)
        return QStringLiteral("The vault server ") + StorageAPIBaseURL +
               QStringLiteral(" sent no usable answer (code %1)").arg(iStatusCode);
    if (!m_unusable.isEmpty())
        return QStringLiteral("The vault server ") + StorageAPIBaseURL + u' ' + m_unusable;
    return {};
}

QString VaultAPI::escaped(const QString& text)
{
    return HTMLEntities::EscapeHTML(HTMLEntities::UnescapeHTML(text));
}

bool VaultAPI::PostBugReport(const QString& bugtitle, const QString& bugforproject, qint32 bugforprojectid,
                             const QString& reportername, const QString& reporteremail,
                             const QString& reportersystemspecs, const QString& bugtype, const QString& bugdescription,
                             const QString& bugerrortrace)
{
    try {
        // The service reads the members in this order.
        JSONItem report;
        report.setValue(QStringLiteral("bugforproject"), escaped(bugforproject));
        report.setValue(QStringLiteral("bugtitle"), escaped(bugtitle));
        report.setValue(QStringLiteral("bugtype"), escaped(bugtype));
        report.setValue(QStringLiteral("reportername"), escaped(reportername));
        report.setValue(QStringLiteral("reporteremail"), escaped(reporteremail));
        if (bugforprojectid > 0)
            report.setValue(QStringLiteral("bugforprojectid"), QString::number(bugforprojectid));
        report.setValue(QStringLiteral("reportersystemspecs"), escaped(reportersystemspecs));
        report.setValue(QStringLiteral("bugdescription"), escaped(bugdescription));
        report.setValue(QStringLiteral("bugerrortrace"), escaped(bugerrortrace));

        // The answer is read and dropped: only its status is kept.
        sendRequest(QStringLiteral("PUT"), QStringLiteral("bugreport/"), report.ToString(), 1);
        return true;
    } catch (const std::exception&) {
        // A bug report is sent from the error path itself: it must not raise.
        return false;
    }
}

// ---- Reading --------------------------------------------------------------------------------------

namespace {
// Category captions of the listings and their path words.
struct CategoryWord {
    const char16_t* caption;
    const char16_t* word;
};
constexpr CategoryWord kCategoryWords[] = {
    {u"Module", u"module"},   {u"Modules", u"module"},        {u"Gameworld", u"gameworld"}, {u"Hakpak", u"hakpak"},
    {u"Portrait", u"portrait"}, {u"Model", u"model"},         {u"Blueprint", u"blueprint"}, {u"Prefab", u"prefab"},
    {u"Script", u"script"},   {u"UI", u"ui"},                 {u"Visual Effect", u"visualeffect"},
    {u"Sound", u"sound"},     {u"Texture", u"texture"},       {u"Plugin", u"plugin"},       {u"Tool", u"tool"},
    {u"Tileset", u"tileset"}, {u"Other", u"other"},
};

QString categoryWord(const QString& caption)
{
    for (const CategoryWord& c : kCategoryWords) {
        if (caption.compare(QStringView(c.caption), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(c.word);
    }
    return {};
}

QString pathWords(const QStringList& words)
{
    QString path;
    for (const QString& word : words) {
        if (!word.isEmpty())
            path += word + u'/';
    }
    return path;
}

// Every answer that lists projects (a listing, a fetched project, a lookup,
// a created or updated project) is an object whose "results" holds project
// objects. Anything else, an error object sent with 200 such as
// {"error":"database unavailable"} included, is no answer to read as
// "nothing found".
const QString kNotAListing = QStringLiteral("answered with something that is not a listing");
const QString kResults = QStringLiteral("results");
// An answer that came after a later listing was asked for: dropped.
const QString kReplaced = QStringLiteral("answered after a later listing was asked for; the answer was dropped");

// The one rule of a "results" value, whichever reader read it (a listing,
// a fetched project, a lookup): project objects, in an array (none: nothing
// found) or in an object of them, as a listing may send them. A member of the
// object form is named freely, so one that is an object naming no "id"
// ({"results":{"error":{"code":500}}}) is an error's shape, as are other
// members ({"results":{"error":"..."}}) and an object with none
// ({"results":{}}); an array's element has no name to mistake and is a row
// with or without its id. A null among them is no row and is passed over; a
// holder of nulls only, or of any other value, is no listing either.
bool listsProjects(bool array, qsizetype count, qsizetype nonObjects, qsizetype nulls, qsizetype withoutId)
{
    const qsizetype objects = count - nonObjects;
    return nonObjects == nulls && withoutId == 0 && (objects > 0 || (array && count == 0));
}

const QString kId = QStringLiteral("id");

// One project object of a "results" value and its place there.
struct ResultRecord {
    qsizetype position = 0;
    JSONItem object;
};

// The project objects of the answer's "results", in their order, from an
// array or an object of them; none when the answer is not a listing.
std::optional<QList<ResultRecord>> resultsOf(const std::optional<JSONItem>& answer)
{
    if (!answer || answer->IsArray())
        return std::nullopt;
    const QVariant results = answer->Value(kResults);
    if (results.typeId() != qMetaTypeId<JSONItem>())
        return std::nullopt;
    const JSONItem holder = results.value<JSONItem>();
    QList<ResultRecord> records;
    qsizetype nonObjects = 0;
    qsizetype nulls = 0;
    qsizetype withoutId = 0;
    for (qsizetype i = 0; i < holder.Count(); ++i) {
        const QVariant element = holder.IsArray() ? holder.ValueAt(i) : holder.Value(holder.Name(i));
        if (!element.isValid())
            ++nulls;
        if (element.typeId() != qMetaTypeId<JSONItem>() || element.value<JSONItem>().IsArray())
            ++nonObjects;
        else if (!holder.IsArray() && !element.value<JSONItem>().HasName(kId))
            ++withoutId;
        else
            records.append({i, element.value<JSONItem>()});
    }
    if (!listsProjects(holder.IsArray(), holder.Count(), nonObjects, nulls, withoutId))
        return std::nullopt;
    return records;
}

// The objects a save's answer speaks through, whatever its shape: the
// answer itself or, for a top-level array, each object in it; before each,
// its "results" object or the objects of its "results" array. The id is
// taken from the first of them that names one.
QList<JSONItem> saveRecords(const JSONItem& answer)
{
    QList<JSONItem> tops;
    if (!answer.IsArray()) {
        tops.append(answer);
    } else {
        for (qsizetype i = 0; i < answer.Count(); ++i) {
            const QVariant element = answer.ValueAt(i);
            if (element.typeId() == qMetaTypeId<JSONItem>() && !element.value<JSONItem>().IsArray())
                tops.append(element.value<JSONItem>());
        }
    }
    QList<JSONItem> records;
    for (const JSONItem& top : std::as_const(tops)) {
        const QVariant results = top.Value(kResults);
        if (results.typeId() == qMetaTypeId<JSONItem>()) {
            const JSONItem held = results.value<JSONItem>();
            if (!held.IsArray()) {
                records.append(held);
            } else {
                for (qsizetype i = 0; i < held.Count(); ++i) {
                    const QVariant element = held.ValueAt(i);
                    if (element.typeId() == qMetaTypeId<JSONItem>() && !element.value<JSONItem>().IsArray())
                        records.append(element.value<JSONItem>());
                }
            }
        }
        records.append(top);
    }
    return records;
}

// Why a save's answer refuses it, in one rule over every record of it: an
// "error" that holds something (a text other than blanks, a number other
// than 0, true, an object or array with members), or a "success" that is
// false (false, 0, "false" or "0"). The error's text, "" when it gives none;
// none when the answer refuses nothing.
std::optional<QString> saveRefusal(const QList<JSONItem>& records)
{
    for (const JSONItem& record : records) {
        const QVariant error = record.Value(QStringLiteral("error"));
        if (error.typeId() == QMetaType::Bool && error.toBool())
            return QString();
        if (VaultValues::isNumber(error) && error.toDouble() != 0)
            return u"error "_s + VaultValues::textOf(error);
        if (error.typeId() == QMetaType::QString && !error.toString().trimmed().isEmpty())
            return error.toString().simplified().left(200);
        if (error.typeId() == qMetaTypeId<JSONItem>() && error.value<JSONItem>().Count() > 0) {
            const JSONItem inner = error.value<JSONItem>();
            return inner.IsArray() ? QString()
                                   : VaultValues::textOf(inner.Value(QStringLiteral("message"))).simplified().left(200);
        }
        const QVariant success = record.Value(QStringLiteral("success"));
        const bool failed = (success.typeId() == QMetaType::Bool && !success.toBool()) ||
                            (VaultValues::isNumber(success) && success.toDouble() == 0) ||
                            (success.typeId() == QMetaType::QString &&
                             (success.toString().trimmed().compare(u"false", Qt::CaseInsensitive) == 0 ||
                              success.toString().trimmed() == u"0"));
        if (failed)
            return u"its answer says it did not succeed"_s;
    }
    return std::nullopt;
}

// The id a save's answer gives: that of the first record naming one. A
// whole number from 1 to the 32-bit limit, as a number or a text of digits
// only; anything else ("5abc", 5.7, a number past the limit) is no usable
// id, told by `unusable` with the value as the answer gave it. 0 when no
// record names an id.
qint32 savedId(const QList<JSONItem>& records, QString& unusable)
{
    unusable.clear();
    for (const JSONItem& record : records) {
        const QVariant id = record.Value(QStringLiteral("id"));
        if (!id.isValid())
            continue;
        constexpr double kLimit = std::numeric_limits<qint32>::max();
        if (VaultValues::isNumber(id)) {
            const double d = id.toDouble();
            if (d >= 1 && d <= kLimit && d == std::floor(d))
                return static_cast<qint32>(d);
            unusable = QString::number(d, 'g', 15);
            return 0;
        }
        if (id.typeId() == QMetaType::QString) {
            const QString text = id.toString();
            bool digits = !text.isEmpty() && text.size() <= 10;
            for (const QChar c : text)
                digits = digits && c >= u'0' && c <= u'9';
            const qint64 value = digits ? text.toLongLong() : 0;
            if (value >= 1 && value <= qint64(kLimit))
                return static_cast<qint32>(value);
            unusable = u'"' + text.left(40) + u'"';
            return 0;
        }
        unusable = u"a value that is no number"_s;
        return 0;
    }
    return 0;
}

// The first project object of a "results" value; the nulls before it are no rows.
std::optional<JSONItem> firstResult(const QList<ResultRecord>& records)
{
    if (records.isEmpty())
        return std::nullopt;
    return records.first().object;
}
} // namespace

QString VaultAPI::Version()
{
    return cascading(QStringLiteral("VaultAPI.Version"), [&]() -> QString {
        const std::unique_ptr<KestinHTTP> http = sendRequest(QStringLiteral("GET"), QStringLiteral("version/"), {}, 1,
                                                             [](KestinHTTP& client) { client.setBodyLimit(kVersionLimit); });
        const std::optional<JSONItem> answer = http->getJSONPageResult(QStringConverter::Utf8);
        if (!answer || answer->IsArray())
            return {};
        const QVariant results = answer->Value(QStringLiteral("results"));
        if (results.typeId() != qMetaTypeId<JSONItem>())
            return {};
        const JSONItem object = results.value<JSONItem>();
        if (object.IsArray() || !object.HasName(QStringLiteral("Version")))
            return {};
        return VaultValues::textOf(object.Value(QStringLiteral("Version")));
    });
}

void VaultAPI::setOutcome(qint32 status, bool emptyBodyFails, bool bodyEmpty)
{
    if (status == 200)
        iMyLastResultId = emptyBodyFails && bodyEmpty ? -1 : 0;
    else
        iMyLastResultId = status == 400 ? 0 : -1;
}

bool VaultAPI::GetProjectList(const QString& game, const QString& category, const QString& extra)
{
    return cascading(QStringLiteral("VaultAPI.GetProjectList"), [&] {
        dProjectItems.emplace();
        ++m_listing;
        m_rowsPassedOver = 0;
        m_firstRowFailure.clear();
        const QString word = categoryWord(category);
        if (word.isEmpty()) {
            // Nothing is sent, so nothing of an earlier request's outcome stays.
            iStatusCode = 0;
            m_lastErrorCode = 0;
            m_lastErrorText.clear();
            m_lastHttpStatus = 0;
            return false;
        }
        return loadListing(u"project/"_s + pathWords({word, game, extra}));
    });
}

bool VaultAPI::GetModuleList(const QString& first, const QString& second)
{
    return cascading(QStringLiteral("VaultAPI.GetModuleList"), [&] {
        dProjectItems.emplace();
        ++m_listing;
        m_rowsPassedOver = 0;
        m_firstRowFailure.clear();
        return loadListing(u"module/"_s + pathWords({first, second}));
    });
}

bool VaultAPI::loadListing(const QString& path)
{
    const quint64 listing = m_listing;
    const std::unique_ptr<KestinHTTP> http = sendRequest(QStringLiteral("GET"), path, {}, 10, [](KestinHTTP& client) {
        client.setBodyLimit(kListingLimit);
        client.setDeadline(HTTPSocket::deadlineFor(kListingLimit));
    });
    // A listing asked while this one waited is the later choice: this answer
    // must not replace its records.
    if (listing != m_listing) {
        m_unusable = kReplaced;
        return false;
    }
    setOutcome(iStatusCode, false, false);
    if (iStatusCode != 200)
        return false;
    // A page that is no JSON object (a portal's or proxy's page sent with 200),
    // or an object without its results, would otherwise pass for a vault with
    // nothing in it; results present and empty are an empty vault. The
    // reader gives an array and an object alike, so it tells their shape.
    FastJSON::MemberShape shape;
    const std::optional<Dictionary> answer = http->getJSONPageDictionaryResult(kResults, shape);
    const QVariant* results = answer ? answer->find(kResults) : nullptr;
    const bool holder = shape.kind == FastJSON::MemberShape::Kind::Array ||
                        shape.kind == FastJSON::MemberShape::Kind::Object;
    qsizetype withoutId = 0;
    if (shape.kind == FastJSON::MemberShape::Kind::Object && results && results->typeId() == qMetaTypeId<Dictionary>()) {
        const Dictionary rows = results->value<Dictionary>();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QVariant& row = rows.value(rows.keyAt(i));
            if (row.typeId() == qMetaTypeId<Dictionary>() && !row.value<Dictionary>().contains(kId))
                ++withoutId;
        }
    }
    if (!results || results->typeId() != qMetaTypeId<Dictionary>() || !holder ||
        !listsProjects(shape.kind == FastJSON::MemberShape::Kind::Array, results->value<Dictionary>().size(),
                       shape.nonObjects, shape.nulls, withoutId)) {
        m_unusable = kNotAListing;
        return false;
    }
    LoadProjectListingXMLDict(*answer, false);
    return true;
}

bool VaultAPI::GetProject(qint32 id)
{
    return cascading(QStringLiteral("VaultAPI.GetProject"), [&] { return fetchOne(u"project/"_s, id); });
}

bool VaultAPI::GetModule(qint32 id)
{
    return cascading(QStringLiteral("VaultAPI.GetModule"), [&] { return fetchOne(u"module/"_s, id); });
}

bool VaultAPI::fetchOne(const QString& word, qint32 id)
{
    if (!dProjectItems)
        dProjectItems.emplace();
    if (id < 1)
        return false;
    const quint64 listing = m_listing;
    const std::unique_ptr<KestinHTTP> http =
        sendRequest(QStringLiteral("GET"), word + QString::number(id) + u'/', {}, 4);
    // A listing asked while the fetch waited replaced the records it was
    // asked from: the project is not added to the later one.
    if (listing != m_listing) {
        m_unusable = kReplaced;
        return false;
    }
    sMyLastResult = http->getPageResult(false);
    const bool empty = http->pageResultBytes().isEmpty();
    setOutcome(iStatusCode, true, empty);
    if (iStatusCode != 200)
        return false;
    // An empty body or an error object is no project: the listing row stays
    // what it was, a row, and the failure is told.
    const std::optional<JSONItem> answer =
        empty ? std::nullopt : http->getJSONPageResult(QStringConverter::Utf8);
    if (!resultsOf(answer)) {
        m_unusable = kNotAListing;
        return false;
    }
    // Only the record asked for is stored: another one in the answer would
    // replace its listing row with a record marked whole that was never asked for.
    // A record that cannot be read is told as the listing's rows are, never raised.
    m_recordFailure.clear();
    LoadProjectListingXMLJson(*answer, true, id);
    if (!m_recordFailure.isEmpty()) {
        m_unusable = u"sent project %1 in a form that could not be read (%2)"_s.arg(id).arg(m_recordFailure);
        return false;
    }
    return true;
}

void VaultAPI::LoadProjectListingXMLJson(const JSONItem& answer, bool full, qint32 only)
{
    if (!dProjectItems)
        dProjectItems.emplace();
    const std::optional<QList<ResultRecord>> results = resultsOf(answer);
    if (!results)
        return;
    for (const ResultRecord& record : *results) {
        auto item = std::make_shared<ProjectItem>();
        if (readRecord(record.position, only, *item, [&] { item->parseJSON(record.object, full); }) &&
            (only < 1 || item->Id() == only))
            dProjectItems->insert(QString::number(item->Id()), item);
        EventYield::yieldNow();
    }
}

bool VaultAPI::readRecord(qsizetype position, qint32 only, const ProjectItem& item,
                          const std::function<void()>& parse)
{
    // One record with a field of the wrong shape hides only that record: the
    // rest is read, and the record is told (a listing's row in its notice,
    // the project a fetch asked for as the fetch's failure).
    try {
        parse();
        return true;
    } catch (const RuntimeException& e) {
        if (only > 0) {
            // The id is read first: another record that fails is not the one asked for.
            if (item.Id() == only && m_recordFailure.isEmpty())
                m_recordFailure = e.Message;
        } else if (m_rowsPassedOver++ == 0) {
            m_firstRowFailure = u"entry %1: %2"_s.arg(position + 1).arg(e.Message);
        }
        return false;
    }
}

void VaultAPI::LoadProjectListingXMLDict(const Dictionary& answer, bool full)
{
    cascading(QStringLiteral("VaultAPI.LoadProjectListingXMLDict"), [&] {
        if (!dProjectItems)
            dProjectItems.emplace();
        const QVariant* results = answer.find(QStringLiteral("results"));
        if (!results || results->typeId() != qMetaTypeId<Dictionary>())
            return;
        const Dictionary rows = results->value<Dictionary>();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString& key = rows.keyAt(i);
            const QVariant value = rows.value(key);
            if (!key.isEmpty() && value.typeId() == qMetaTypeId<Dictionary>()) {
                auto item = std::make_shared<ProjectItem>();
                if (readRecord(i, 0, *item, [&] { item->parseDICT(value.value<Dictionary>(), full); })) {
                    item->setListingRow(!full);
                    dProjectItems->insert(QString::number(item->Id()), item);
                }
            }
            EventYield::yieldNow();
        }
    });
}

QString VaultAPI::listingNotice() const
{
    if (m_rowsPassedOver == 0)
        return {};
    return (m_rowsPassedOver == 1 ? u"1 entry of the vault listing could not be read and is not listed ("_s
                                  : u"%1 entries of the vault listing could not be read and are not listed (first "_s.arg(
                                        m_rowsPassedOver)) +
           m_firstRowFailure + u')';
}

qint32 VaultAPI::getProjectItemCount() const
{
    return cascading(QStringLiteral("VaultAPI.getProjectItemCount"),
                     [&] { return dProjectItems ? static_cast<qint32>(dProjectItems->size()) : 0; });
}

QString VaultAPI::getProjectItemKeyforIndex(qint32 index) const
{
    return cascading(QStringLiteral("VaultAPI.getProjectItemKeyforIndex"), [&]() -> QString {
        if (!dProjectItems || index < 0 || index >= dProjectItems->size())
            return {};
        return dProjectItems->keyAt(index);
    });
}

std::shared_ptr<ProjectItem> VaultAPI::getProjectItem(const QString& key, bool full)
{
    return cascading(QStringLiteral("VaultAPI.getProjectItem"), [&]() -> std::shared_ptr<ProjectItem> {
        if (key.isEmpty() || !dProjectItems || !dProjectItems->contains(key))
            return nullptr;
        const std::shared_ptr<ProjectItem> item = dProjectItems->value(key);
        if (!full || (item && item->GetfullyLoaded()))
            return item;
        // A row is never given for the whole project: without it the caller
        // tells lastFailure().
        const qint32 id = VaultValues::leadingInt(key);
        if (!GetProject(id))
            return nullptr;
        const std::shared_ptr<ProjectItem> whole = dProjectItems->value(key);
        if (!whole || !whole->GetfullyLoaded()) {
            m_unusable = QStringLiteral("sent no project %1").arg(id);
            return nullptr;
        }
        return whole;
    });
}

std::shared_ptr<ProjectItem> VaultAPI::getProjectItem(qint32 index, bool full)
{
    return cascading(QStringLiteral("VaultAPI.getProjectItem"),
                     [&] { return getProjectItem(getProjectItemKeyforIndex(index), full); });
}

// ---- Sending --------------------------------------------------------------------------------------

void VaultAPI::UpdateProject(qint32 id, const QString& projectname, const QString& category, bool nwn1, bool nwn2,
                             qint32 zrpid, const QString& vaultcategory, qint32 vaultid, qint32 nexusid, qint32 flags,
                             const CiMap<QString>* properties,
                             const CiMap<std::shared_ptr<ProjectDownload>>* downloads)
{
    cascading(QStringLiteral("VaultAPI.UpdateProject"), [&] {
        JSONItem body;
        if (id > 0)
            body.setValue(QStringLiteral("id"), QString::number(id));
        body.setValue(QStringLiteral("projectname"), escaped(projectname));
        body.setValue(QStringLiteral("category"), category);
        body.setValue(QStringLiteral("zrpid"), zrpid);
        body.setValue(QStringLiteral("vaultid"), vaultid);
        body.setValue(QStringLiteral("vaultcategory"), vaultcategory);
        body.setValue(QStringLiteral("nexusid"), nexusid);
        body.setValue(QStringLiteral("fkey_authorid"), QStringLiteral("0"));
        body.setValue(QStringLiteral("nwn1"), nwn1);
        body.setValue(QStringLiteral("nwn2"), nwn2);
        body.setValue(QStringLiteral("flags"), flags);
        if (properties && !properties->isEmpty()) {
            JSONItem object;
            for (qsizetype i = 0; i < properties->size(); ++i) {
                object.setValue(properties->keyAt(i), escaped(properties->value(properties->keyAt(i))));
                EventYield::yieldNow();
            }
            body.setValue(QStringLiteral("properties"), object);
        }
        if (downloads && !downloads->isEmpty()) {
            JSONItem array(u"[]");
            for (const std::shared_ptr<ProjectDownload>& download : downloads->values()) {
                if (download)
                    array.Append(download->toJson());
                EventYield::yieldNow();
            }
            body.setValue(QStringLiteral("downloads"), array);
        }
        sendRequest(id < 1 ? QStringLiteral("PUT") : QStringLiteral("POST"), QStringLiteral("project/"),
                    body.ToString(), 1);
    });
}

void VaultAPI::AddProject(const QString& projectname, const QString& category, bool nwn1, bool nwn2, qint32 zrpid,
                          const QString& vaultcategory, qint32 vaultid, qint32 nexusid, qint32 flags,
                          const CiMap<QString>* properties, const CiMap<std::shared_ptr<ProjectDownload>>* downloads)
{
    cascading(QStringLiteral("VaultAPI.AddProject"), [&] {
        UpdateProject(-1, projectname, category, nwn1, nwn2, zrpid, vaultcategory, vaultid, nexusid, flags,
                      properties, downloads);
    });
}

bool VaultAPI::ProjectPost(const QString& json, qint32 projectId)
{
    return cascading(QStringLiteral("VaultAPI.ProjectPost"), [&] {
        KestinPreferences& prefs = App::kestinPreferences();
        const QString login = prefs.AuthenticationFieldLoginAPI();
        const QString password = prefs.AuthenticationFieldPasswordAPI();
        const bool update = projectId >= 1;
        m_saveNotice.clear();
        // An idle time-out (re-armed on every byte), so a server that stops
        // answering ends the upload instead of holding the window's button.
        const std::unique_ptr<KestinHTTP> http = sendRequest(
            update ? QStringLiteral("POST") : QStringLiteral("PUT"), QStringLiteral("project/"), json, 4,
            [&](KestinHTTP& client) { client.SetAuthentication(login, password, QStringLiteral("BASIC")); });
        if (iStatusCode != 200)
            return false;
        // A save is judged as the service answers saves: by its status, unless
        // the answer names an error or a failure. An empty body, {"success":true},
        // the saved object bare or its results in any shape are a save; telling
        // one of them as refused would have a new project sent, and created,
        // again. An answer that is no JSON (a portal's page, a cut text) is not
        // the vault's: nothing says the project reached it.
        // A new project whose answer gives it no id would be created again by
        // the next save: that is told, however the answer came without one.
        const auto noUsableId = [this](const QString& why) {
            m_saveNotice = u"The vault's answer gave no usable id for the new project ("_s + why +
                           u"): check the vault before saving it again, or it may be created twice"_s;
        };
        QByteArray bytes = http->pageResultBytes();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        if (bytes.trimmed().isEmpty()) {
            if (!update)
                noUsableId(u"it was empty"_s);
            return true;
        }
        const std::optional<JSONItem> answer = http->getJSONPageResult(QStringConverter::Utf8);
        if (!answer) {
            m_unusable = QStringLiteral("answered the save with something that is not the vault's answer");
            return false;
        }
        const QList<JSONItem> records = saveRecords(*answer);
        if (const std::optional<QString> error = saveRefusal(records)) {
            m_unusable = error->isEmpty() ? QStringLiteral("refused the save with an error")
                                          : QStringLiteral("refused the save: ") + *error;
            return false;
        }
        // A created project's id, so that the next save updates it. An id
        // that is no whole number is not taken for another project's.
        if (!update) {
            QString unusable;
            const qint32 id = savedId(records, unusable);
            if (id > 0)
                iMyLastResultId = id;
            else
                noUsableId(unusable.isEmpty() ? u"it named none"_s : unusable);
        }
        return true;
    });
}

bool VaultAPI::HasVaultProject(const QString& vaultcategory, qint32 vaultid)
{
    return cascading(QStringLiteral("VaultAPI.HasVaultProject"), [&] {
        sMyLastResult.clear();
        jsonResult.reset();
        if (vaultid <= 0)
            return false;
        // The category comes from pages and answers: one path segment, escaped.
        const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(vaultcategory));
        const std::unique_ptr<KestinHTTP> http = sendRequest(
            QStringLiteral("GET"), u"project/vault/"_s + segment + u'/' + QString::number(vaultid) + u'/', {}, 2);
        sMyLastResult = http->getPageResult(false);
        if (iStatusCode != 200) {
            iMyLastResultId = iStatusCode == 400 ? 0 : -1;
            return false;
        }
        // Results present and empty: the API holds no project of the entry.
        // Anything else (an empty body, an error object) answers nothing, or
        // the caller would take the entry for one the API lacks.
        const std::optional<QList<ResultRecord>> results =
            http->pageResultBytes().isEmpty() ? std::nullopt
                                              : resultsOf(http->getJSONPageResult(QStringConverter::Utf8));
        if (!results) {
            iMyLastResultId = -1;
            m_unusable = kNotAListing;
            return false;
        }
        iMyLastResultId = 0;
        jsonResult = firstResult(*results);
        // The project is read by the rule of every record: one that cannot be
        // read is told, never raised where the caller reads it.
        if (jsonResult) {
            try {
                ProjectItem probe;
                probe.parseJSON(*jsonResult, false);
            } catch (const RuntimeException& e) {
                jsonResult.reset();
                iMyLastResultId = -1;
                m_unusable = u"sent a project in a form that could not be read (%1)"_s.arg(e.Message);
                return false;
            }
        }
        if (jsonResult && jsonResult->HasName(QStringLiteral("id"))) {
            const qint32 id = VaultValues::intOf(jsonResult->Value(QStringLiteral("id")));
            if (id > 0)
                iMyLastResultId = id;
        }
        return iStatusCode == 200;
    });
}

} // namespace wg
