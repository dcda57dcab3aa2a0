/*
 * Fills a vault project record, hands its values out and turns it into JSON and back. Parsed JSON
 * objects and dictionaries take one path: a small `get` function hides the form, parseMembers
 * takes the single fields, parseNamedSets the languages, flags and properties, and parseDownloads
 * the files. Properties pass through setPropertyValue, which cleans the name and may route the
 * value into a field, a flag, a date or a language instead of the dictionary. The four
 * dictionaries written here are created on demand, so readers test for their absence first.
 * DownloadProjectFiles walks the downloads, so these must have been stored or parsed before it
 * runs.
 */
#include "vault/ProjectItem.h"

#include "foundation/BugReporterModule.h"
#include "games/NeverwinterFunctions.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "vault/ProjectComments.h"
#include "vault/ProjectDownload.h"
#include "vault/VaultStorageAPI.h"
#include "vault/VaultValues.h"
#include "web/HTMLEntities.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {
// Compares whole texts without regard to letter case; spaces are not trimmed, so "Multiplayer "
// does not match "Multiplayer".
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Field texts may carry HTML entities, so "Bob &amp; Co" is stored as "Bob & Co".
QString unescaped(const QVariant& value) { return HTMLEntities::UnescapeHTML(VaultValues::textOf(value)); }

// The variant must hold exactly this type: a text that happens to contain JSON does not count as
// an object.
bool isJsonItem(const QVariant& value) { return value.typeId() == qMetaTypeId<JSONItem>(); }
bool isDictionary(const QVariant& value) { return value.typeId() == qMetaTypeId<Dictionary>(); }

// A member the vault sends as null reads as one it does not send: a record
// keeps what it had, and one null field never ends the read.
std::optional<QVariant> presentValue(const QVariant& value)
{
    // Validity is the whole test. An empty text or a zero is a valid value, so it is passed on and
    // can overwrite what the record had.
    if (!value.isValid())
        return std::nullopt;
    return value;
}

// A nested member that holds named values: its members as (name, value)
// pairs. The listing reader gives an array and an object alike, its elements
// named by position; this reader names them the same way, so a record reads
// the same from either reader.
QList<std::pair<QString, QVariant>> objectMembers(const QVariant& value, const QString& member)
{
    // The type is checked before the conversion because value<JSONItem>() on another type would
    // quietly give a default item, and a malformed member would then look like an empty one.
    if (!isJsonItem(value))
        throw JSONException(u"\"%1\" is not an object"_s.arg(member));
    const JSONItem item = value.value<JSONItem>();
    QList<std::pair<QString, QVariant>> out;
    for (qsizetype i = 0; i < item.Count(); ++i) {
        if (item.IsArray())
            out.append({QString::number(i), item.ValueAt(i)});
        else
            out.append({item.Name(i), item.Value(item.Name(i))});
    }
    return out;
}

QList<std::pair<QString, QVariant>> dictionaryMembers(const QVariant& value, const QString& member)
{
    // The same check as in objectMembers, but with the exception type that belongs to the
    // dictionary form.
    if (!isDictionary(value))
        throw TypeMismatchException(u"\"%1\" is not an object"_s.arg(member));
    const Dictionary dictionary = value.value<Dictionary>();
    QList<std::pair<QString, QVariant>> out;
    for (qsizetype i = 0; i < dictionary.size(); ++i)
        out.append({dictionary.keyAt(i), dictionary.value(dictionary.keyAt(i))});
    return out;
}

// Maps one spelling of a property name to the key it is stored under. `cleaned` has to be written
// as PropNameCleaned leaves a name, in lower case and without spaces, or it can't match.
struct Synonym {
    const char16_t* cleaned;
    const char16_t* key;
};
// The table is consulted once per name and the result is not looked up again, so each `key` must
// be a final key and not itself a `cleaned` entry.
constexpr Synonym kSynonyms[] = {
    {u"maxcharacterlevel", u"levelmax"}, {u"mincharacterlevel", u"levelmin"}, {u"max#players", u"maxnumplayers"},
    {u"min#players", u"minnumplayers"},  {u"categories", u"category"},        {u"contentrating", u"content"},
    {u"contentguide", u"content"},       {u"deathtype", u"death"},            {u"gameplayhours", u"length"},
    {u"gameplaylength", u"length"},      {u"patchversion", u"patch"},         {u"votes", u"vaultvotes"},
    {u"forumthread", u"forums"},
};

// `word` is the key looked up in the language dictionary, `display` the text that LanguageString
// shows for it.
struct LanguageName {
    const char16_t* word;
    const char16_t* display;
};
// Order matters: LanguageString shows the first entry that is set, so a project with both French
// and German reads "French+".
constexpr LanguageName kLanguages[] = {
    {u"english", u"English"}, {u"french", u"French"},   {u"german", u"German"},     {u"italian", u"Italian"},
    {u"spanish", u"Spanish"}, {u"polish", u"Polish"},   {u"korean", u"Korean"},     {u"chinese", u"Chinese"},
    {u"japanese", u"Japanese"}, {u"russian", u"Russian"}, {u"other", u"Other"},
};
} // namespace

ProjectItem::ProjectItem() = default;
ProjectItem::~ProjectItem() = default;

// ---- Ids and texts ------------------------------------------------------------------------------

void ProjectItem::setId(const QString& text) { iId = VaultValues::leadingInt(text); }
void ProjectItem::setVaultId(const QString& text) { iVaultId = VaultValues::leadingInt(text); }
void ProjectItem::setNexusId(const QString& text) { iNexusId = VaultValues::leadingInt(text); }
void ProjectItem::setZRPId(const QString& text) { iZRPId = VaultValues::leadingInt(text); }
void ProjectItem::setAuthorId(const QString& text) { iAuthorId = VaultValues::leadingInt(text); }
void ProjectItem::setCommentsCount(const QString& text) { iCommentsCount = VaultValues::leadingInt(text); }
void ProjectItem::setxxxLanguage(const QString& text) { xxxiLanguage = VaultValues::leadingInt(text); }

QString ProjectItem::ProjectName() const
{
    return cascading(u"ProjectItem.ProjectName"_s, [&] { return sProjectName; });
}

void ProjectItem::setProjectName(const QString& text)
{
    cascading(u"ProjectItem.ProjectName"_s, [&] { sProjectName = text; });
}

// ---- Properties ---------------------------------------------------------------------------------

QString ProjectItem::property(QStringView key) const
{
    // Takes the key as it stands, without PropNameCleaned, so callers must pass a key that is
    // already in its cleaned form.
    return dProperties ? dProperties->value(key.toString()) : QString();
}

// Stores directly, past the cleaning and routing of setPropertyValue. The key must be in cleaned
// form, or PropertyValue could not find the entry later; "levelmax" stored here is found there as
// "Max Character Level" too.
void ProjectItem::storeProperty(QStringView key, const QString& value)
{
    if (!dProperties)
        dProperties.emplace();
    dProperties->insert(key.toString(), value);
}

QString ProjectItem::PropNameCleaned(const QString& name)
{
    return cascading(u"ProjectItem.PropNameCleaned"_s, [&] {
        // Built once and shared by every item for the rest of the run.
        static const QRegularExpression kRemoved(u"[^A-Za-z0-9_%$#]"_s);
        // Entities are decoded before characters are removed. The other way round "Rock &amp;
        // Roll" would lose just the "&" and ";" and become "rockamproll" instead of "rockroll".
        QString cleaned = HTMLEntities::UnescapeHTML(name);
        // Spaces, punctuation and non-ASCII letters go, but "#" stays because the synonyms need
        // it: "Max # Players:" becomes "max#players" and then "maxnumplayers".
        cleaned.remove(kRemoved);
        cleaned = cleaned.trimmed().toLower();
        for (const Synonym& s : kSynonyms) {
            if (cleaned == QStringView(s.cleaned))
                return QString::fromUtf16(s.key);
        }
        return cleaned;
    });
}

QString ProjectItem::PropertyValue(const QString& name) const
{
    return cascading(u"ProjectItem.PropertyValue"_s, [&] {
        if (!dProperties)
            return QString();
        return dProperties->value(PropNameCleaned(name));
    });
}

void ProjectItem::setPropertyValue(const QString& name, const QString& rawValue)
{
    cascading(u"ProjectItem.PropertyValue"_s, [&] {
        if (name.isEmpty())
            return;
        // Created even when the value is routed elsewhere below, so the dictionary can exist and
        // be empty. toJSON therefore tests for emptiness as well as absence.
        if (!dProperties)
            dProperties.emplace();
        const QString key = PropNameCleaned(name);
        QString value = rawValue;
        // Brings variant spellings to one form before any routing, so the same answer is stored as
        // the same text.
        if (same(value, u"Non-existent"_s))
            value = u"Nonexistent"_s;
        else if (same(value, u"Dependant on Player's efforts"_s))
            value = u"Dependant on Players efforts"_s;

        // A title or name fills a gap but does not replace a name. parseMembers runs before the
        // properties are read, so a "projectname" member wins over a "title" property.
        if (key == u"title" || key == u"name") {
            if (sProjectName.isEmpty())
                sProjectName = value;
        } else if (key == u"author") {
            if (sAuthor.isEmpty())
                sAuthor = value;
        } else if (key == u"submittedupdated") {
            // The text holds two dates parted by a slash: "A / B / C" gives "A" as submitted and
            // "B" as updated, and what follows the second slash is dropped. Without a slash the
            // whole text is the submitted date and setUpdated gets an empty text.
            const qsizetype slash = value.indexOf(u'/');
            setSubmitted((slash < 0 ? value : value.left(slash)).trimmed());
            setUpdated(slash < 0 ? QString() : value.mid(slash + 1).split(u'/').value(0).trimmed());
        } else if (key == u"singleormultiplayer") {
            // Both flags are written in each case, so a later value fully replaces an earlier one:
            // "Single Player" after "Multiplayer" turns "mp" off again. Any other text changes no
            // flag and is not kept as a property.
            if (same(value, u"Multiplayer"_s)) {
                setFlagValue(u"sp"_s, false);
                setFlagValue(u"mp"_s, true);
            } else if (same(value, u"Single Player"_s)) {
                setFlagValue(u"sp"_s, true);
                setFlagValue(u"mp"_s, false);
            } else if (same(value, u"Single Player or Multiplayer"_s)) {
                setFlagValue(u"sp"_s, true);
                setFlagValue(u"mp"_s, true);
            }
        } else if (key == u"category" && (same(value, u"Tilesets"_s) || same(value, u"Tileset"_s))) {
            // Both spellings end as the one category "tileset". Other category values fall through
            // to the property dictionary and leave Category() unchanged.
            setCategory(u"tileset"_s);
        } else if (key == u"language" || key == u"languages") {
            // The whole value becomes one language word set to true. Keys ignore letter case, so
            // "English" is found by the "english" of kLanguages.
            setLanguage(value, true);
        } else {
            dProperties->insert(key, value);
        }
    });
}

qint32 ProjectItem::getTotalPropertyRows() const
{
    return cascading(u"ProjectItem.getTotalPropertyRows"_s,
                     [&] { return dProperties ? static_cast<qint32>(dProperties->size()) : 0; });
}

// ---- Flags and languages ------------------------------------------------------------------------

bool ProjectItem::FlagValue(const QString& word) const
{
    // An unknown word and a word stored as false give the same answer here; just the dictionary
    // itself tells them apart.
    return cascading(u"ProjectItem.FlagValue"_s, [&] { return dFlags ? dFlags->value(word, false) : false; });
}

void ProjectItem::setFlagValue(const QString& word, bool value)
{
    cascading(u"ProjectItem.FlagValue"_s, [&] {
        if (word.isEmpty())
            return;
        if (!dFlags)
            dFlags.emplace();
        dFlags->insert(word, value);
    });
}

bool ProjectItem::Language(const QString& word) const
{
    return cascading(u"ProjectItem.Language"_s, [&] { return dLanguage ? dLanguage->value(word, false) : false; });
}

void ProjectItem::setLanguage(const QString& word, bool value)
{
    cascading(u"ProjectItem.Language"_s, [&] {
        if (word.isEmpty())
            return;
        if (!dLanguage)
            dLanguage.emplace();
        dLanguage->insert(word, value);
    });
}

QString ProjectItem::LanguageString() const
{
    // "NA" means that no language was ever stored, which differs from languages stored as false.
    if (!dLanguage || dLanguage->isEmpty())
        return u"NA"_s;
    for (const LanguageName& l : kLanguages) {
        // With "german" true and "french" false the scan passes French, stops at German and, as
        // there are two entries, gives "German+".
        if (Language(QString::fromUtf16(l.word))) {
            const QString display = QString::fromUtf16(l.display);
            // The count is of entries, true and false alike.
            return dLanguage->size() == 1 ? display : display + u'+';
        }
    }
    // Reached when entries exist but no listed language is true, for example when the one entry is
    // false or its word is not in kLanguages. The result is then empty, not "NA".
    return {};
}

QString ProjectItem::NumberPlayers() const
{
    const QString min = MinNumPlayers();
    const QString max = MaxNumPlayers();
    // The limits are compared as texts: "Any" and "any" give one "Any". Two empty limits also
    // match and return an empty text here.
    if (same(min, max))
        return min;
    // Two different limits form a range, so "1" and "4" give "1-4".
    if (!min.isEmpty() && !max.isEmpty())
        return min + u'-' + max;
    return min.isEmpty() ? max : min;
}

// ---- Dates --------------------------------------------------------------------------------------

QString ProjectItem::Submitted() const
{
    return cascading(u"ProjectItem.Submitted"_s, [&] { return VaultValues::sqlDateTime(dSubmitted); });
}

void ProjectItem::setSubmitted(const std::optional<QDateTime>& date)
{
    cascading(u"ProjectItem.Submitted"_s, [&] { dSubmitted = date; });
}

void ProjectItem::setSubmitted(const QString& text)
{
    cascading(u"ProjectItem.Submitted"_s, [&] {
        // A text that yields no date leaves the stored one in place, so reading a poorer source
        // later can't erase a date already known.
        if (const std::optional<QDateTime> date = NeverwinterFunctions::vaultDateStringToDate(text))
            dSubmitted = date;
    });
}

QString ProjectItem::Updated() const
{
    return cascading(u"ProjectItem.Updated"_s, [&] { return VaultValues::sqlDateTime(dUpdated); });
}

void ProjectItem::setUpdated(const QString& text)
{
    cascading(u"ProjectItem.Updated"_s, [&] {
        if (const std::optional<QDateTime> date = NeverwinterFunctions::vaultDateStringToDate(text))
            dUpdated = date;
    });
}

// ---- Downloads ----------------------------------------------------------------------------------

std::shared_ptr<ProjectDownload> ProjectItem::Download(const QString& key) const
{
    return cascading(u"ProjectItem.Download"_s, [&]() -> std::shared_ptr<ProjectDownload> {
        // No dictionary yet gives a null pointer, so callers must test the result before using it,
        // as DownloadProjectFiles does.
        if (!dDownloads)
            return nullptr;
        return dDownloads->value(key);
    });
}

void ProjectItem::setDownload(const QString& key, const std::shared_ptr<ProjectDownload>& download)
{
    cascading(u"ProjectItem.Download"_s, [&] {
        if (!download)
            return;
        if (!dDownloads)
            dDownloads.emplace();
        dDownloads->insert(key, download);
    });
}

qint32 ProjectItem::getTotalProjectDownloadRows() const
{
    return cascading(u"ProjectItem.getTotalProjectDownloadRows"_s,
                     [&] { return dDownloads ? static_cast<qint32>(dDownloads->size()) : 0; });
}

QString ProjectItem::getProjectDownloadKeyforIndex(qint32 index) const
{
    return cascading(u"ProjectItem.getProjectDownloadKeyforIndex"_s, [&]() -> QString {
        // The range is checked before the index is used, and the empty answer tells the caller to
        // skip; the download loop does so.
        if (!dDownloads || index < 0 || index >= dDownloads->size())
            return {};
        return dDownloads->keyAt(index);
    });
}

std::optional<FolderItem> ProjectItem::DownloadFile(const QString& key)
{
    return cascading(u"ProjectItem.DownloadFile"_s, [&]() -> std::optional<FolderItem> {
        // An absent dictionary and an unknown key both end as a null pointer, so one test below
        // covers the two.
        const std::shared_ptr<ProjectDownload> download = dDownloads ? dDownloads->value(key) : nullptr;
        if (!download)
            return std::nullopt;
        return download->DownloadFile(true, m_stop);
    });
}

void ProjectItem::DownloadProjectFiles()
{
    cascading(u"ProjectItem.DownloadProjectFiles"_s, [&] {
        // Both lists are emptied first, so they describe the latest run and nothing before it.
        m_downloadFailures.clear();
        m_uploadFailures.clear();
        const qint32 count = getTotalProjectDownloadRows();
        // A file that fails is noted and the loop goes on to the next. The loop has no stop test
        // of its own: a stop works through the token handed to the storage and to each download.
        for (qint32 i = 0; i < count; ++i) {
            const QString key = getProjectDownloadKeyforIndex(i);
            if (key.isEmpty() || key == u".")
                continue;
            const std::shared_ptr<ProjectDownload> download = Download(key);
            if (!download)
                continue;
            // A fresh storage object for each file keeps its upload failure apart from that of the
            // file before.
            VaultStorageAPI storage;
            storage.setStop(m_stop);
            // A file the storage already has, told by its checksum, skips the fetch, the upload
            // and the delete. Without a checksum there is nothing to ask with, so the file is
            // fetched.
            if (!download->SHA1().isEmpty() && storage.FileExists(download->SHA1()))
                continue;
            const std::optional<FolderItem> file = download->DownloadFile(true, m_stop);
            if (!file)
                m_downloadFailures.append(download->lastFailure());
            if (file && file->Exists()) {
                // Checksums are read from the file on disk, so this has to come before the delete
                // at the end of the loop. It happens whether or not an upload was asked for.
                download->LoadChecksums(*file);
                if (bPrefUploadToVSS && !storage.Version().isEmpty()) {
                    storage.setProgessBar(ProgressBarDisplay);
                    storage.UploadSegmented(*file);
                    if (!storage.uploadFailure().isEmpty())
                        m_uploadFailures.append(storage.uploadFailure());
                }
            }
            if (bPrefDeleteAfterUploading && file)
                file->Delete();
        }
    });
}

// ---- JSON form ----------------------------------------------------------------------------------

JSONItem ProjectItem::toJSON() const
{
    return cascading(u"ProjectItem.toJSON"_s, [&] {
        JSONItem item;
        // Ids of zero or below count as unset and are left out. This id goes out as text and the
        // others as numbers, so a reader must accept both.
        if (iId > 0)
            item.setValue(u"id"_s, QString::number(iId));
        // The name, the category and the two dates are written even when empty; the other members
        // appear when they hold something.
        item.setValue(u"projectname"_s, VaultValues::normalised(sProjectName));
        if (!sAuthor.isEmpty())
            item.setValue(u"author"_s, VaultValues::normalised(sAuthor));
        if (iAuthorId > 0)
            item.setValue(u"authorid"_s, iAuthorId);
        item.setValue(u"category"_s, sCategory);
        if (iZRPId > 0)
            item.setValue(u"zrpid"_s, iZRPId);
        if (iVaultId > 0)
            item.setValue(u"vaultid"_s, iVaultId);
        if (!sVaultCategory.isEmpty())
            item.setValue(u"vaultcategory"_s, sVaultCategory);
        if (iNexusId > 0)
            item.setValue(u"nexusid"_s, iNexusId);
        if (!sDescription.isEmpty())
            item.setValue(u"description"_s, VaultValues::normalised(sDescription));
        item.setValue(u"submitted"_s, Submitted());
        item.setValue(u"updated"_s, Updated());
        // Writes entries that are false as well as true. Dropping the false ones would change the
        // entry count that LanguageString uses for its "+".
        const auto booleans = [](const CiMap<bool>& map) {
            JSONItem object;
            for (qsizetype i = 0; i < map.size(); ++i)
                object.setValue(map.keyAt(i), map.value(map.keyAt(i)) ? u"true"_s : u"false"_s);
            return object;
        };
        if (dLanguage && !dLanguage->isEmpty())
            item.setValue(u"language"_s, booleans(*dLanguage));
        if (dFlags && !dFlags->isEmpty())
            item.setValue(u"flag"_s, booleans(*dFlags));
        // Level limits, player limits and the rating live in this dictionary, so they go out
        // inside "properties" and not as top-level members, although parseMembers accepts them
        // there too.
        if (dProperties && !dProperties->isEmpty()) {
            JSONItem properties;
            for (qsizetype i = 0; i < dProperties->size(); ++i) {
                const QString& key = dProperties->keyAt(i);
                properties.setValue(key, VaultValues::normalised(dProperties->value(key)));
            }
            item.setValue(u"properties"_s, properties);
        }
        if (dDownloads && !dDownloads->isEmpty()) {
            // An array has no keys, so the dictionary keys are not written. parseDownloads builds
            // them again from each download's own name, and a download stored under another key
            // comes back under its name.
            JSONItem array(u"[]");
            for (const std::shared_ptr<ProjectDownload>& download : dDownloads->values()) {
                if (download)
                    array.Append(download->toJson());
            }
            item.setValue(u"downloads"_s, array);
        }
        if (dComments && !dComments->isEmpty()) {
            JSONItem array(u"[]");
            for (const std::shared_ptr<ProjectComments>& comment : dComments->values()) {
                if (comment)
                    array.Append(comment->toJson());
            }
            item.setValue(u"comments"_s, array);
        }
        return item;
    });
}

QString ProjectItem::toJSONstring() const
{
    // No catch-all here: a failed build must not become an empty upload body or ".prj".
    return toJSON().ToString();
}

// The languages, flags and properties: objects of named values, read the same
// way from either form; `membersOf` lists an object's members or throws.
template <class Source, class Members>
void ProjectItem::parseNamedSets(const Source& get, const Members& membersOf)
{
    // An absent member leaves the whole set as it was, and entries are added to what is there. A
    // read therefore merges languages and does not replace them.
    if (const auto v = get(u"language"_s)) {
        for (const auto& [name, value] : membersOf(*v, u"language"_s)) {
            if (value.isValid())
                setLanguage(name, VaultValues::isTrue(value));
        }
    }
    if (const auto v = get(u"flag"_s)) {
        for (const auto& [name, value] : membersOf(*v, u"flag"_s)) {
            if (value.isValid())
                setFlagValue(name, VaultValues::isTrue(value));
        }
    }
    if (const auto v = get(u"properties"_s)) {
        for (const auto& [name, value] : membersOf(*v, u"properties"_s)) {
            // Goes through setPropertyValue, so names are cleaned and routed as they are for any
            // other source. Running after parseMembers, a "levelmax" property replaces a top-level
            // "levelmax".
            if (!name.isEmpty() && value.isValid())
                setPropertyValue(name, unescaped(value));
        }
    }
}

// The downloads, read the same way from either form: an array or an object
// of download objects (the listing reader cannot tell them apart); a null
// download is none, any other value that is no object ends the read.
template <class Members, class Read>
void ProjectItem::parseDownloads(const QVariant& value, const Members& membersOf, const Read& readDownload)
{
    if (!dDownloads)
        dDownloads.emplace();
    for (const auto& [key, element] : membersOf(value, u"downloads"_s)) {
        if (!element.isValid())
            continue;
        auto download = std::make_shared<ProjectDownload>();
        // Filled before it is stored: if the element is malformed and the reader throws, no
        // half-read download enters the dictionary, while those before it stay.
        readDownload(*download, element);
        const QString name = download->Name();
        // The download's own name is the key, and the member name or position in the source is
        // ignored. Nameless downloads are dropped, and two whose names differ just in letter case
        // share one entry.
        if (!name.isEmpty())
            dDownloads->insert(name, download);
    }
}

template <class Source>
void ProjectItem::parseMembers(const Source& get, bool fullyLoaded)
{
    // The mark is raised but not lowered, so a later partial read with `fullyLoaded` false leaves
    // a whole project marked as whole.
    if (fullyLoaded)
        bFullyLoaded = true;
    // The pattern for each field below: `get` yields nothing for an absent or null member, and the
    // field then keeps its value.
    if (const auto v = get(u"id"_s))
        iId = VaultValues::intOf(*v);
    if (const auto v = get(u"commentscount"_s))
        iCommentsCount = VaultValues::intOf(*v);
    if (const auto v = get(u"projectname"_s))
        setProjectName(unescaped(*v));
    if (const auto v = get(u"author"_s))
        setAuthor(unescaped(*v));
    // This and the other level, player and rating members are stored under their fixed keys
    // unchanged, without the spelling fixes and routing of setPropertyValue.
    if (const auto v = get(u"levelmax"_s))
        setLevelMax(unescaped(*v));
    if (const auto v = get(u"levelmin"_s))
        setLevelMin(unescaped(*v));
    if (const auto v = get(u"minnumplayers"_s))
        setMinNumPlayers(unescaped(*v));
    if (const auto v = get(u"maxnumplayers"_s))
        setMaxNumPlayers(unescaped(*v));
    if (const auto v = get(u"nexusid"_s))
        iNexusId = VaultValues::intOf(*v);
    if (const auto v = get(u"vaultcategory"_s))
        setVaultCategory(unescaped(*v));
    if (const auto v = get(u"vaultid"_s))
        iVaultId = VaultValues::intOf(*v);
    if (const auto v = get(u"zrpid"_s))
        iZRPId = VaultValues::intOf(*v);
    // Sets the field directly, unlike a "category" inside "properties", which reaches this field
    // for tilesets alone.
    if (const auto v = get(u"category"_s))
        setCategory(unescaped(*v));
    if (const auto v = get(u"vaultrating"_s))
        setVaultRating(unescaped(*v));
    if (const auto v = get(u"description"_s))
        setDescription(unescaped(*v));
    if (const auto v = get(u"submitted"_s))
        setSubmitted(unescaped(*v));
    if (const auto v = get(u"updated"_s))
        setUpdated(unescaped(*v));
}

void ProjectItem::parseJSON(const JSONItem& item, bool fullyLoaded)
{
    cascading(u"ProjectItem.parseJSON"_s, [&] {
        const auto get = [&](const QString& name) { return presentValue(item.Value(name)); };
        // The order counts: direct members come first so that they win over "title" and "author"
        // properties, which fill empty fields. The downloads come last, so a malformed one still
        // leaves the fields and sets read.
        parseMembers(get, fullyLoaded);
        parseNamedSets(get, objectMembers);
        if (const auto v = get(u"downloads"_s))
            parseDownloads(*v, objectMembers, [](ProjectDownload& download, const QVariant& value) {
                if (!isJsonItem(value))
                    throw JSONException(u"a download is not an object"_s);
                // An array's members are named by position, as the listing
                // reader names them: none is a download's field.
                if (!value.value<JSONItem>().IsArray())
                    download.parseJSON(value.value<JSONItem>());
            });
    });
}

void ProjectItem::parseDICT(const Dictionary& item, bool fullyLoaded)
{
    const auto get = [&](const QString& name) {
        // find gives a null pointer for a missing name, which must be tested before the value is
        // read; a missing and a null member then both count as absent.
        const QVariant* value = item.find(name);
        return value ? presentValue(*value) : std::nullopt;
    };
    parseMembers(get, fullyLoaded);
    parseNamedSets(get, dictionaryMembers);
    if (const auto v = get(u"downloads"_s))
        parseDownloads(*v, dictionaryMembers, [](ProjectDownload& download, const QVariant& value) {
            // A shape error here is a TypeMismatchException where parseJSON raises a
            // JSONException, so a caller that reads both forms has to handle both.
            if (!isDictionary(value))
                throw TypeMismatchException(u"a download is not an object"_s);
            download.parseDICT(value.value<Dictionary>());
        });
}

void ProjectItem::parseSTRING(const QString& text, bool fullyLoaded)
{
    cascading(u"ProjectItem.parseSTRING"_s, [&] {
        QString start = text.trimmed();
        // A file saved with a byte-order mark is read as one without.
        if (start.startsWith(QChar(0xFEFF)))
            start = start.mid(1).trimmed();
        // 21 is the length of the text compared with, so the two must change together.
        if (start.left(21).compare(u"<!DOCTYPE HTML PUBLIC", Qt::CaseInsensitive) == 0) {
            // The doctype alone could open any old web page, so the data marker is required too. A
            // page without it is passed over and the item stays as it was.
            if (text.contains(u"<!------Start of Data", Qt::CaseInsensitive))
                parseVaultHTML(text);
        } else if (start.startsWith(u'{')) {
            // `fullyLoaded` matters for this branch alone. A text with any other start, a JSON
            // array included, is ignored without an error, so the caller can't tell from this call
            // that nothing was read.
            parseJSON(JSONItem(start), fullyLoaded);
        }
    });
}

} // namespace wg
