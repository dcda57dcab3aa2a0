#pragma once

#include "platform/CiMap.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace wg {

class TwoDayer;

// A language table of the scripting library: how ordinary text becomes an
// invented language or accent. It holds a version text, a based-on text, a
// cipher (one character's replacement, upper and lower case apart) and word
// pairs (a whole word's replacement, matched without regard to case).
//
// The file is a 2DA table with the columns "Key" and "Value". A Key of
// "<VERSION>" or "<BASEDON>" (any case) gives those texts, "^" and a character
// a cipher entry, anything else (the empty Key too) a word pair. Rows may come
// in any order; a later row wins.
//
// The word rows, not the word dictionary, are the record that is saved: two
// rows may share a word (the dictionary keeps the one stored last), a row may
// have no word at all, and rows whose dictionary entry went away stay rows.
// Each row remembers the word it was last filed under (its stored key), so an
// edit of its word can take the old entry out.
//
// Plain data, no widgets, no event loop.
class LanguageTable {
public:
    struct WordRow {
        QString source;
        QString translation;
        QString storedKey;  ///< the word the row was last filed under; empty for a pasted row
    };

    LanguageTable();
    ~LanguageTable();

    QString version;
    QString basedOn;

    // --- cipher ------------------------------------------------------------------
    // The replacement of the first character of `character`; without an entry,
    // the character itself when `keep`, else the empty text. An entry whose
    // replacement is empty gives the empty text either way.
    [[nodiscard]] QString getCipher(const QString& character, bool keep) const;
    // Files `replacement` under the first character of `character`. An empty
    // character stores nothing; a replacement equal to that character, letter
    // case not counted, removes its entry instead.
    void setCipher(const QString& character, const QString& replacement);
    // Entries as (character code, replacement), in ascending code order.
    [[nodiscard]] QList<std::pair<char32_t, QString>> cipherEntries() const;
    [[nodiscard]] qsizetype cipherSize() const { return m_cipher.size(); }

    // --- word dictionary ---------------------------------------------------------
    // The translation filed under `word` (case not counted); without an entry,
    // the word itself when `keep`, else the empty text.
    [[nodiscard]] QString getWordLookup(const QString& word, bool keep) const;
    // Files the pair; an empty word stores nothing. Leaves the rows alone.
    void setWordLookup(const QString& word, const QString& translation);
    void removeWordLookup(const QString& word);
    [[nodiscard]] bool hasWordLookup(const QString& word) const { return m_words.contains(word); }
    [[nodiscard]] qsizetype wordLookupSize() const { return m_words.size(); }

    // --- word rows -----------------------------------------------------------------
    [[nodiscard]] const QList<WordRow>& rows() const { return m_rows; }
    // Sets a row's cells as edited (tabs and line ends become blanks) without
    // storing it; storeRow() files it.
    void setRowCells(qsizetype row, const QString& source, const QString& translation);
    // Files a row in the dictionary: its old stored key's entry goes when the
    // word changed (case not counted), the pair is stored, and the word becomes
    // its stored key. Does nothing for a row outside the list.
    void storeRow(qsizetype row);
    // Inserts a row holding `source` (cleaned as above) and no translation,
    // filed under no key; returns its index. `at` is clamped into the list.
    qsizetype insertRow(qsizetype at, const QString& source);
    // Removes a row; its dictionary entry stays until the table is read again.
    void removeRow(qsizetype row);

    // A cell text as the word list keeps it: each tab, CR and LF a blank.
    [[nodiscard]] static QString cleanCell(const QString& text);

    // --- file ----------------------------------------------------------------------
    // Replaces everything with the content of a read table.
    void load(const TwoDayer& table);
    // Reads a file into `table` and, when it is a 2DA/3DA V2.0 table, this
    // model from it. False for a missing file or one that is no such table,
    // and then this model is unchanged.
    [[nodiscard]] bool readFile(const QString& path, TwoDayer& table);
    // The table to write: version, based-on, every cipher entry in ascending
    // code order, then one word row per list row, in list order.
    [[nodiscard]] std::unique_ptr<TwoDayer> toTwoDayer() const;

    // --- translation -----------------------------------------------------------------
    // Translates a text: words (runs of ASCII letters and digits) through the
    // dictionary, else character by character through the cipher; passages
    // between "<" or "*" and ">" or "*" are copied unchanged.
    [[nodiscard]] QString translate(const QString& text) const;
    // Translates one word and applies its case rule (all upper, all lower or
    // as built).
    [[nodiscard]] QString translateWord(const QString& word) const;

private:
    void appendWordTranslation(QString& out, const QString& word) const;

    QHash<char32_t, QString> m_cipher;
    CiMap<QString> m_words;
    QList<WordRow> m_rows;
};

} // namespace wg
