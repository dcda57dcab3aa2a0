#pragma once

#include "platform/CiMap.h"
#include "platform/FolderItem.h"
#include "web/Dictionary.h"
#include "web/JSONItem.h"
#include "web/TransferStop.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace wg {

class ProgressBar;
class ProjectComments;
class ProjectDownload;

// One entry of the vault: a module, tileset or other community project, with
// its ids on the vault API, the older vault site, the mod site and the second
// project server; its name, author, category, description and dates; three
// open dictionaries of named properties, flags and languages; its downloads
// and comments; the options of a batch run and the outcome of its last page
// load and API exchange.
//
// The one serial form is the project JSON object (toJSON, parseJSON,
// parseDICT), which is the text of ".prj" files and of the API's project
// bodies. The older vault site's entry pages are read by VaultLoadData and
// the page parsers; files go through ProjectDownload and the file storage.
//
// Objects are shared, not copied, between the vault list, the API client that
// filled them and the project window (std::shared_ptr). Dictionaries are
// absent until the first store and never lose an entry; their keys ignore
// letter case. Setters are the getters' names with "set" in front; text forms
// of the integer setters store the text's leading number. Main thread only.
class ProjectItem {
public:
    using Downloads = CiMap<std::shared_ptr<ProjectDownload>>;
    using Comments = CiMap<std::shared_ptr<ProjectComments>>;

    ProjectItem();
    ~ProjectItem();
    ProjectItem(const ProjectItem&) = delete;
    ProjectItem& operator=(const ProjectItem&) = delete;

    // ---- Ids -------------------------------------------------------------------------
    [[nodiscard]] qint32 Id() const { return iId; }
    void setId(qint32 id) { iId = id; }
    void setId(const QString& text);
    [[nodiscard]] qint32 VaultId() const { return iVaultId; }
    void setVaultId(qint32 id) { iVaultId = id; }
    void setVaultId(const QString& text);
    [[nodiscard]] qint32 NexusId() const { return iNexusId; }
    void setNexusId(qint32 id) { iNexusId = id; }
    void setNexusId(const QString& text);
    [[nodiscard]] qint32 ZRPId() const { return iZRPId; }
    void setZRPId(qint32 id) { iZRPId = id; }
    void setZRPId(const QString& text);
    [[nodiscard]] qint32 AuthorId() const { return iAuthorId; }
    void setAuthorId(qint32 id) { iAuthorId = id; }
    void setAuthorId(const QString& text);
    [[nodiscard]] qint32 CommentsCount() const { return iCommentsCount; }
    void setCommentsCount(qint32 count) { iCommentsCount = count; }
    void setCommentsCount(const QString& text);
    // The retired language number; nothing in the program uses it.
    [[nodiscard]] qint32 xxxLanguage() const { return xxxiLanguage; }
    void setxxxLanguage(qint32 value) { xxxiLanguage = value; }
    void setxxxLanguage(const QString& text);

    // ---- Texts -------------------------------------------------------------------------
    [[nodiscard]] QString ProjectName() const;
    void setProjectName(const QString& text);
    [[nodiscard]] QString VaultCategory() const { return sVaultCategory; }
    void setVaultCategory(const QString& text) { sVaultCategory = text; }
    [[nodiscard]] QString Category() const { return sCategory; }
    void setCategory(const QString& text) { sCategory = text; }
    [[nodiscard]] QString Description() const { return sDescription; }
    void setDescription(const QString& text) { sDescription = text; }
    [[nodiscard]] QString Author() const { return sAuthor; }
    void setAuthor(const QString& text) { sAuthor = text; }

    // ---- Properties ------------------------------------------------------------------------
    // Shortcuts on the fixed keys "levelmin", "levelmax", "minnumplayers",
    // "maxnumplayers" and "vaultrating"; stored unchanged.
    [[nodiscard]] QString LevelMin() const { return property(u"levelmin"); }
    void setLevelMin(const QString& text) { storeProperty(u"levelmin", text); }
    [[nodiscard]] QString LevelMax() const { return property(u"levelmax"); }
    void setLevelMax(const QString& text) { storeProperty(u"levelmax", text); }
    [[nodiscard]] QString MinNumPlayers() const { return property(u"minnumplayers"); }
    void setMinNumPlayers(const QString& text) { storeProperty(u"minnumplayers", text); }
    [[nodiscard]] QString MaxNumPlayers() const { return property(u"maxnumplayers"); }
    void setMaxNumPlayers(const QString& text) { storeProperty(u"maxnumplayers", text); }
    [[nodiscard]] QString VaultRating() const { return property(u"vaultrating"); }
    void setVaultRating(const QString& text) { storeProperty(u"vaultrating", text); }
    // A named property; the name is cleaned into its key first.
    [[nodiscard]] QString PropertyValue(const QString& name) const;
    // Stores a property, routing known names into the item's own fields
    // ("title", "author", "submittedupdated", "singleormultiplayer",
    // "category" of tilesets, "language").
    void setPropertyValue(const QString& name, const QString& value);
    [[nodiscard]] qint32 getTotalPropertyRows() const;
    // The property dictionary, absent before the first store.
    [[nodiscard]] const std::optional<CiMap<QString>>& Properties() const { return dProperties; }

    // ---- Flags and languages -----------------------------------------------------------------
    [[nodiscard]] bool FlagValue(const QString& word) const;
    void setFlagValue(const QString& word, bool value);
    [[nodiscard]] bool Language(const QString& word) const;
    void setLanguage(const QString& word, bool value);
    // "NA", "English", "German+" and so on, as the vault list shows it.
    [[nodiscard]] QString LanguageString() const;
    // "1-4", "Any", the one that is set, or empty.
    [[nodiscard]] QString NumberPlayers() const;

    // ---- Dates -------------------------------------------------------------------------------
    // SQL date-time text or empty. The text setters read vault date text and
    // never clear a date; the date setters store what they are given.
    [[nodiscard]] QString Submitted() const;
    void setSubmitted(const std::optional<QDateTime>& date);
    void setSubmitted(const QString& text);
    [[nodiscard]] QString Updated() const;
    void setUpdated(const std::optional<QDateTime>& date) { dUpdated = date; }
    void setUpdated(const QString& text);

    // ---- Downloads and comments ----------------------------------------------------------------
    [[nodiscard]] std::shared_ptr<ProjectDownload> Download(const QString& key) const;
    // Stores the download under the key; none changes nothing.
    void setDownload(const QString& key, const std::shared_ptr<ProjectDownload>& download);
    [[nodiscard]] qint32 getTotalProjectDownloadRows() const;
    // The key at a position from 0; empty out of range.
    [[nodiscard]] QString getProjectDownloadKeyforIndex(qint32 index) const;
    [[nodiscard]] const std::optional<Comments>& CommentRecords() const { return dComments; }

    // ---- Batch options, files and the API save --------------------------------------------------------
    void SetPrefAPIAdd(bool value) { bPrefAPIAdd = value; }
    void SetPrefUploadToVSS(bool value) { bPrefUploadToVSS = value; }
    void SetPrefDeleteAfterUploading(bool value) { bPrefDeleteAfterUploading = value; }
    void SetPrefDownloadFilesAsProccessing(bool value) { bPrefDownloadAsProcessing = value; }
    void SetPrefCacheVaultPages(bool value) { bPrefCacheVaultPages = value; }
    void SetPrefAPIUpdate(bool value) { bPrefAPIUpdate = value; }
    // Not owned; the caller keeps it alive while uploads run.
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }
    // The token of the window that waits on the item's reads: its stop ends
    // the vault page or comment page at work, the API lookup, and the file
    // download at work (ProjectDownload::DownloadFile), and starts none after.
    void setStop(const TransferStop& stop) { m_stop = stop; }
    // The file of the download under `key`, fetched into the package folder.
    [[nodiscard]] std::optional<FolderItem> DownloadFile(const QString& key);
    // Brings every file the file storage lacks there: fetch, checksums,
    // upload when asked, delete when asked. downloadFailures() then holds
    // why each file that came from no source did not, uploadFailures() why
    // each upload did not leave its file with the storage.
    void DownloadProjectFiles();
    [[nodiscard]] const QStringList& downloadFailures() const { return m_downloadFailures; }
    [[nodiscard]] const QStringList& uploadFailures() const { return m_uploadFailures; }
    // Sends the item's JSON to the vault API: PUT for a new project, POST for
    // a known one. A created project's id comes back into the item. A
    // listing row is not sent (saveFailure says why).
    [[nodiscard]] bool SaveToAPI();
    // Why the last SaveToAPI failed (empty after a save that went through).
    [[nodiscard]] const QString& saveFailure() const { return m_saveFailure; }
    // What the last SaveToAPI that went through leaves the user to check (no
    // usable id for a new project); empty otherwise.
    [[nodiscard]] const QString& saveNotice() const { return m_saveNotice; }
    [[nodiscard]] qint32 getStatusCode() const { return iStatusCode; }
    [[nodiscard]] bool ParseIsSuccessful() const { return bStatusLoadStatus; }
    [[nodiscard]] bool GetfullyLoaded() const { return bFullyLoaded; }
    // A row of a vault listing holds the listing's fields only, without the
    // description and the files, until a whole parse fills it. SaveToAPI
    // refuses it: the API would take every field it lacks for an empty one.
    [[nodiscard]] bool ListingRow() const { return bListingRow && !bFullyLoaded; }
    void setListingRow(bool value) { bListingRow = value; }
    [[nodiscard]] qint32 LastResultAPIId() const { return iLastResultAPIId; }
    [[nodiscard]] bool StatusHasFile() const { return bStatusHasFile; }

    // ---- JSON form -------------------------------------------------------------------------------
    [[nodiscard]] JSONItem toJSON() const;
    // The compact text of toJSON. A failure is raised, never an empty text.
    [[nodiscard]] QString toJSONstring() const;
    // Add what the object names to the item; `fullyLoaded` marks a whole project.
    // Both read by one rule: a null member reads as absent; the named sets and
    // the downloads are objects or arrays (elements named by position), the
    // downloads' values objects. A member of another shape ("language" a
    // text, a download a number) raises JSONException (TypeMismatchException
    // from parseDICT) after the members before it were taken.
    void parseJSON(const JSONItem& item, bool fullyLoaded);
    void parseDICT(const Dictionary& item, bool fullyLoaded);
    // A ".prj" text (JSON) or a saved older vault page, told by its start.
    void parseSTRING(const QString& text, bool fullyLoaded);

    // ---- Older vault site -------------------------------------------------------------------------
    // Loads the entry's page (from the network or the 14-day page cache), its
    // comments and its vault API copy.
    void VaultLoadData(const QString& category, qint32 id);
    // `text` holds the page's bytes one character each, as received.
    void parseVaultHTML(const QString& text);
    void parseVaultFanFictionHTML(const QString& text);
    // The comments of the page and of its further comment pages (at most 100),
    // each page read as it comes; at most kMaxComments comments and
    // kMaxCommentText characters of them are kept, and reading stops there.
    void processVaultComments(const QString& text, const QString& category, qint32 id);
    static constexpr qint64 kMaxComments = 3000;
    static constexpr qint64 kMaxCommentText = 4 * 1024 * 1024;
    [[nodiscard]] bool LookupByVaultID(const QString& category, qint32 id);
    [[nodiscard]] QString GetURL() const;
    // The cache file name of an entry: "vlt_" + category + id + ".html", the
    // category reduced to characters safe in one file name.
    [[nodiscard]] static QString cacheFileName(const QString& category, qint32 id);

private:
    [[nodiscard]] QString property(QStringView key) const;
    void storeProperty(QStringView key, const QString& value);
    [[nodiscard]] static QString PropNameCleaned(const QString& name);
    template <class Source>
    void parseMembers(const Source& source, bool fullyLoaded);
    template <class Source, class Members>
    void parseNamedSets(const Source& get, const Members& membersOf);
    template <class Members, class Read>
    void parseDownloads(const QVariant& value, const Members& membersOf, const Read& readDownload);
    void readDownloadRow(const QString& cellText);

    qint32 iId = 0;
    QString sProjectName;
    qint32 iVaultId = 0;
    QString sVaultCategory;
    qint32 iNexusId = 0;
    qint32 iZRPId = 0;
    qint32 xxxiLanguage = 0;
    QString sCategory;
    std::optional<CiMap<bool>> dFlags;
    bool bFullyLoaded = false;
    bool bListingRow = false;  ///< see ListingRow()
    QString sDescription;
    std::optional<CiMap<QString>> dProperties;
    std::optional<Downloads> dDownloads;
    std::optional<QDateTime> dSubmitted;
    std::optional<QDateTime> dUpdated;
    QString sAuthor;
    std::optional<CiMap<bool>> dLanguage;
    bool bPrefAPIUpdate = false;
    bool bPrefAPIAdd = false;
    bool bPrefDeleteAfterUploading = false;
    bool bPrefCacheVaultPages = false;
    bool bPrefDownloadAsProcessing = false;
    bool bPrefUploadToVSS = false;
    qint32 iLastResultAPIId = 0;
    bool bStatusLoadStatus = false;
    bool bStatusHasFile = false;
    ProgressBar* ProgressBarDisplay = nullptr;
    qint32 iStatusCode = 0;
    QStringList m_downloadFailures; ///< see downloadFailures()
    QStringList m_uploadFailures;   ///< see uploadFailures()
    TransferStop m_stop;
    QString m_saveFailure;          ///< see saveFailure()
    QString m_saveNotice;           ///< see saveNotice()
    std::optional<Comments> dComments;
    qint32 iCommentsCount = 0;
    qint32 iAuthorId = 0;
};

} // namespace wg
