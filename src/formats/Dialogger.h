#pragma once

#include "formats/TalkTexts.h"
#include "foundation/FileContent.h"
#include "platform/FileIdentity.h"
#include "platform/FolderItem.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileDevice;
class QIODevice;

namespace wg {

class ProgressBar;

// One TLK V3.0 talk table: the game's texts addressed by string reference.
//
// The file is a 20-byte header ("TLK V3.0", language id, string count,
// string-data offset), a table of 40-byte entry records (flags, 16-byte sound
// resref, two unused variance fields, text offset and size, sound length as
// a float) and the string data. Opening reads the header only; an entry moves
// from the file into the three dictionaries on its first lookup and is served
// from them afterwards (a text as its bytes, decoded on each request). Edits store into the same dictionaries, and the writer
// writes what they hold, so an entry the dictionaries never saw is not written.
// An entry whose text was set without a lookup keeps the sound resref and
// length of its record in the file when the table is written.
//
// Entries may share texts; the text decoded in all is bounded by twice the
// string data (and 8 MB), so a crafted table of many entries over one long
// span is refused (whole-table operations raise UnsupportedFormatException)
// rather than filling the memory.
//
// A table keeps one text encoding for reading and writing: UTF-8 when every
// text in the file is valid UTF-8 (the second game's tables), otherwise
// Windows-1252 (the first game's), settled by one pass over the texts before
// the first is decoded. A new table uses UTF-8. Sound resrefs are
// always Windows-1252, which keeps every byte of the 16-byte field. Inside the
// table every line end of a text is CR, the platform's line end; files get
// CR LF.
//
// Nothing in the file is trusted: counts, offsets and sizes are checked against
// the real file size before anything is read, so a damaged file is refused
// (open answers false) or its damaged entries read as missing. Whole-table work
// reads the file through two reused windows and never holds it whole unless
// its texts lie far out of entry order; the writer streams into the new file.
//
// Not thread-safe; one owner uses it at a time. Copies are refused because the
// object may hold its file open.
class Dialogger {
public:
    Dialogger();
    ~Dialogger();
    Dialogger(const Dialogger&) = delete;
    Dialogger& operator=(const Dialogger&) = delete;

    // --- Opening and reading ---------------------------------------------------

    // Opens a talk-table file: true when it is a TLK V3.0 table whose header and
    // entry table fit in the file. Reads no entry. A null item raises
    // NilObjectException. The file is opened again for each lookup (see
    // bstreamkeepopen), so it must stay in place while the table is used.
    [[nodiscard]] bool openTLKFile(const FolderItem& file);
    // openTLKFile as a window opens a table for the user (the document, the
    // reference version of a comparison), with the reads the open makes to
    // settle the texts' encoding: the reason the user is told when it fails
    // (the file is missing, a folder or cannot be opened; a read failed
    // part-way; it is no TLK V3.0 talk table, or it is cut short); empty when
    // the table opened and read. A table that failed is dropped, not used.
    [[nodiscard]] QString openTLKFileForUser(const FolderItem& file);
    // Opens a talk table from the rest of a device, read into memory at once;
    // the device is not kept. The table has no file: strReadTLKFile stays empty
    // (when the device is a file its name is still used by saveSQLFile).
    [[nodiscard]] bool openTLKFile(QIODevice& device);

    // The header's string count; 0 for a table that was never opened.
    [[nodiscard]] qint32 Count() const { return intStringCount; }

    // The entry's text into `text`. A reference above 16777216 is a custom-table
    // reference and loses that offset. False, with `text` emptied, for an index
    // outside 0..Count()-1 (unless stored in memory) or a damaged entry; false
    // with `text` untouched when the file cannot be opened again or changed on
    // disk (lastError() says why).
    bool GetStringForIndex(qint32 reference, QString& text);
    // Why the last lookup, or the last run of them, found the file unreadable
    // ("The file "NAME" could not be read: REASON."); empty when it read. Not
    // kept: the next lookup reads the file again.
    [[nodiscard]] const QString& readFault() const { return m_readFault; }
    // The text of the form above when it answers true, else the empty text.
    [[nodiscard]] QString GetStringForIndex(qint32 reference);
    // The stored sound resref / length of an entry; reads no file, so look the
    // entry up first. Empty / 0 when nothing is stored.
    [[nodiscard]] QString GetResRefForIndex(qint32 index) const;
    [[nodiscard]] double GetSoundLengthForIndex(qint32 index) const;

    // Looks up every entry of the opened file (1 to Count()-1), with progress.
    // Does nothing for a table that was not opened.
    void ReadAllIntoDictionary();

    [[nodiscard]] QString getCurrentTLKFilePath() const { return strReadTLKFile; }

    // Converts a reference to the custom form (kind "Custom", any case: at most
    // 16777216 gains 16777216) or to the normal form (any other kind: above
    // 16777216 loses it).
    [[nodiscard]] static qint32 ConvertOffset(qint32 reference, const QString& kind);

    // --- The table model ---------------------------------------------------------

    // Starts a new, empty table: fresh dictionaries with entry 0 = "Bad Strref",
    // no file path, language id 0.
    void initTLKFile();

    // Store a value under an entry index. With readFromFile set only meaningful
    // values are kept (not empty, not "Bad Strref", length above 0, index not
    // negative); clear (an edit), the value is always stored. Nothing happens
    // before the table was opened or initialised.
    void saveStringValueToDictionary(qint32 index, const QString& text, bool readFromFile);
    void saveSoundRefToDictionary(qint32 index, const QString& resref, bool readFromFile);
    void saveSoundLengthToDictionary(qint32 index, double length, bool readFromFile);

    // --- Progress ------------------------------------------------------------------

    // The bar is not owned; it must outlive its use or be unset first.
    void setProgessBar(ProgressBar* bar);
    // Hides the attached bar and detaches it; later progress is shown nowhere.
    void unsetProgessBar();

    // --- Writing -------------------------------------------------------------------

    // Reads every remaining entry, then writes the table model to the file
    // (replacing it only once the new file is complete). False when the object
    // holds no table, the file cannot be written (a full disk: the old file
    // stays), or the table is too large for the format's 32-bit offsets;
    // lastError() says why. A null item raises NilObjectException; a
    // Windows-1252 table with a text holding a character the code page lacks
    // raises UnsupportedFormatException naming the entry, and nothing is written.
    [[nodiscard]] bool WriteTLKFile(const FolderItem& file);
    // Retired: ignores `path` and writes "temp.tlk" among the user's own folders
    // (SpecialFolders::PerUserFolders),
    // without reading the remaining entries first and without the record after
    // the counted ones. Nothing should call it; use the FolderItem form.
    [[nodiscard]] bool WriteTLKFile(const QString& path);

    // --- Entry files and difference ------------------------------------------------

    // Writes the entry's text, CR LF line ends, UTF-8, to the file
    // reference[.name].en.upt in `folder` (the name reduced to one safe file
    // name). Writes nothing when the folder is null or missing or the table
    // does not hold the reference; a file that cannot be written (a full disk)
    // or a table whose file changed on disk raises IOException saying why,
    // which ends a run over many entries.
    void saveTalkEntryToFile(qint32 reference, const FolderItem& folder, const QString& name);
    // Writes an entry file for every entry 0..Count() with text. A null folder
    // asks the user for one; cancelling ends it. A table whose file changed on
    // disk, before or during the run, raises IOException and asks nothing. `tag` is accepted for callers
    // that pass one and not used: entry files are written without a name.
    void SaveAllEntries(const FolderItem& folder, const QString& tag = QString());
    // Writes an entry file for every entry 0..Count() with text here that
    // differs (letter case ignored) from `other`'s. Nothing when `other` is
    // null; a null folder asks the user for one. `tag` as in SaveAllEntries,
    // and a change on disk of either table as there.
    void Diff(Dialogger* other, const FolderItem& folder, const QString& tag = QString());

    // --- SQL export ----------------------------------------------------------------

    // Writes a MySQL script (UTF-8, its own session mode first; see
    // SqlScript) creating table "dialog" with one INSERT per entry
    // 1..Count() that has text other than "****"; line breaks become LF. Ids are the entry indexes for
    // a file named "dialog.*", else custom references. False when `file` is null,
    // cannot be written (lastError() says why), the table was never opened from a file,
    // or its file changed on disk before or during the export (nothing is written).
    [[nodiscard]] bool saveSQLFile(const FolderItem& file);

    // Why the last save failed or the reading stopped, for the user; empty
    // when neither happened.
    [[nodiscard]] QString lastError() const { return m_lastError; }
    // True once the opened file was found changed by another program (device,
    // inode, size or modification time differ from those at open or after the
    // table's own last save, or only its change time moved and its bytes are
    // no longer those; a change of metadata alone is none): no entry is read from it any more and no save,
    // export or entry-file run is made ("the talk table changed on disk;
    // reopen it"). The file is checked once per operation: a lookup on its
    // own (a kept stream included), a run of lookups (DialoggerLookups) or a
    // whole-table operation when it begins, the latter also when it ends;
    // and every block read from the file before and after it is read, so
    // no byte of a changed file is ever used.
    // A read of the file that fails, or ends before the bytes the file's size
    // promised, stops the table the same way, lastError() then saying "The
    // file "NAME" could not be read: REASON.": no entry it could not read is
    // left out of a save or taken for empty.
    [[nodiscard]] bool fileChanged() const { return m_fileChanged; }
    // The opened file as the table knows it (identity and digest); none for a
    // table read from memory.
    [[nodiscard]] const FileContent& fileContent() const { return m_known; }

    // --- Public state ------------------------------------------------------------------

    // The table model by entry index; absent before open/initTLKFile. Texts
    // read from the file are held encoded and decoded when asked for.
    std::optional<TalkTexts> dictData;
    std::optional<TalkEntryMap<QString>> dictSoundRef;
    std::optional<TalkEntryMap<double>> dictSoundLength;

    ProgressBar* ProgressBarDisplay = nullptr;  ///< not owned; may be null
    qint32 intCurrentIndex = 0;                 ///< entry index most recently stored
    QString strReadTLKFile;                     ///< full path of the opened file; empty for a new table
    QString errorMessages;                      ///< kept for callers; nothing uses it

    // The open view of the file used by lookups; null between lookups unless
    // bstreamkeepopen is set (then it stays open until cleared and released).
    class Stream;
    std::unique_ptr<Stream> bsholder;
    bool bstreamkeepopen = false;

    // True when the table's texts are UTF-8, false for Windows-1252. An opened
    // table settles it when asked or at its first lookup.
    [[nodiscard]] bool textIsUtf8();

protected:
    FolderItem mFile;               ///< the opened file; null for a new or in-memory table
    bool mInited = false;           ///< true once the table model exists
    qint32 intEntriesOffset = 0;    ///< string-data offset: of the opened file, after a write of the written one
    qint32 intHighestStoredOffset = 0;
    qint32 intLanguageId = 0;
    qint32 intStringCount = 0;

private:
    [[nodiscard]] bool lookUp(qint32 index, QString& text);  ///< by entry index, no reference reduction
    // The rest of a lookup for an entry the dictionary does not hold: reads it
    // from the source and stores what the storing rules keep. The text is
    // decoded into `text` when one is given.
    [[nodiscard]] bool readEntry(qint32 index, QString* text);
    // The entry's 40-byte record from the open stream; empty when the file
    // does not hold it whole.
    [[nodiscard]] QByteArrayView readRecord(qint32 index, QByteArray& buffer);
    // Stores the record's sound resref and length where none is held yet.
    void takeSoundFields(qint32 index, QByteArrayView fields);
    // Raises UnsupportedFormatException when a lookup was refused for passing
    // the bound on decoded text.
    void requireTextsWithinBound() const;
    // Takes the header of a table being opened and starts a fresh table model.
    void startSource(qint64 size, qint32 languageId, qint32 count, qint32 dataOffset);
    // Opens the lookup stream when none is open and settles the encoding
    // before the first text is decoded; false when the file cannot be opened.
    [[nodiscard]] bool ensureStream();
    // Decides the table's encoding from every text of the source (see above);
    // leaves it undecided when the file cannot be opened.
    void settleEncoding();
    void releaseStreamUnlessKept();
    // True (and noted for the user) when the opened file is no longer the one
    // opened or last saved.
    [[nodiscard]] bool sourceChanged();
    void noteSourceChanged();
    // True (and noted as the file's change, with lastError() saying it) when
    // the stream's file changed or a read of it failed part-way.
    bool noteStreamFault(const Stream& in);
    void noteStored(qint32 index);
    // Writes the file as the writer lays it out (header and entry table, then
    // the string data) into `out`. False when the table does not fit the
    // format's 32-bit offsets or a write fails. The file form also writes the
    // zero record after the counted ones and reports progress.
    [[nodiscard]] bool writeTLKImage(bool fileForm, QIODevice& out);
    // The same into a new file that replaces `path` once it is complete.
    [[nodiscard]] bool writeTLKFileTo(const QString& path, bool fileForm);
    void afterWriteTo(bool sameAsSource, qint64 dataOffset);
    // Writes an entry file for each entry with text that `wanted` accepts, into
    // `folder` or, when it is null, a folder the user chooses (title, prompt).
    void saveEntryFilesWhere(const FolderItem& folder, const QString& title, const QString& prompt,
                             const std::function<bool(qint32 index, const QString& text)>& wanted,
                             Dialogger* other = nullptr);
    // Raises IOException ("the talk table changed on disk; reopen it") when
    // the opened file is no longer the one opened or last saved.
    void requireSourceUnchanged();

    friend class DialoggerLookups;

    QByteArray m_memory;          ///< the whole table when opened from a device
    bool m_fromMemory = false;
    bool m_opened = false;        ///< opened from a file or device, not started new
    QString m_deviceFileName;     ///< name of the device's file, for the SQL ids
    qint64 m_sourceDataOffset = 0;  ///< string-data offset of the source being read
    qint64 m_sourceCount = 0;       ///< entry records the source really holds
    bool m_utf8 = true;
    bool m_encodingKnown = true;     ///< false from opening a table until its texts were looked at
    std::vector<bool> m_recordRead;  ///< by entry index: the source's record was read
    qint64 m_decodedBytes = 0;       ///< source bytes of the texts decoded and held
    qint64 m_textBudget = 0;         ///< the most of them: twice the string data and some
    bool m_overBudget = false;       ///< a lookup was refused for passing m_textBudget
    QString m_lastError;             ///< see lastError()
    FileContent m_known;                          ///< the opened file, or the own last save over it
    std::optional<FileIdentity> m_savedIdentity;  ///< the file the last write made
    bool m_fileChanged = false;                   ///< see fileChanged()
    QString m_sourceFault;                        ///< why the file stopped giving the table: it changed
    QString m_readFault;                          ///< see readFault()
    int m_wholeTableRuns = 0;                     ///< whole-table operations and runs of lookups going on
};

// One operation of many lookups on a table (a read-back, a comparison, an
// export): the table's file is checked once when it begins, then only before
// and after each block read from it, not before every lookup; the lookup
// stream stays open throughout and bstreamkeepopen is put back afterwards.
// An entry whose bytes lie in a block read before a change is the file's as
// it was; anything read after the change is refused as fileChanged() says.
// The table must outlive the object; runs may nest.
class [[nodiscard]] DialoggerLookups {
public:
    explicit DialoggerLookups(Dialogger& table);
    ~DialoggerLookups();
    DialoggerLookups(const DialoggerLookups&) = delete;
    DialoggerLookups& operator=(const DialoggerLookups&) = delete;

private:
    Dialogger& m_table;
    bool m_was;
};

} // namespace wg
