#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wg {

// The captions of a coded column's popup and the codes they stand for, with
// the rules that map a stored cell to a popup row and a chosen row back to a
// cell. Row 0 of every such popup is "****", the empty cell. Codes and
// captions are compared ignoring letter case; numbers are not parsed, so "01"
// is no "1". Plain data: no widgets.
class CodeTable {
public:
    struct Entry {
        QString caption;
        QString code;
        QStringList aliases{};  ///< other spellings loading takes for the code ("Postive"); never written
    };

    // What loading selects: a popup row's caption, or (append true) a text that
    // is looked up among the rows and appended, after a "-" separator the first
    // time, when no row shows it.
    struct LoadChoice {
        QString text;
        bool append = false;
        friend bool operator==(const LoadChoice&, const LoadChoice&) = default;
    };

    // How a cell the table lacks is appended to the popup.
    enum class Appended { LowerCased, AsStored };
    // What of the cell loading looks up: all of it, or only its first
    // character upper-cased (a range "Touch" reads as "T", and only "T" is
    // appended when no code is "T").
    enum class Key { WholeCell, FirstCharacter };

    // An entry with caption "-" and no code is a fixed separator row.
    explicit CodeTable(QList<Entry> entries, Appended appended = Appended::LowerCased, Key key = Key::WholeCell);

    // The popup's rows as the form creates them: "****" and then the captions.
    [[nodiscard]] QStringList captions() const;
    [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }

    // A cell read with "****" as empty, reduced to its key first. An empty or
    // "****" cell gives "****"; a known code or alias its caption; anything
    // else its text, lower-cased or as stored as the table was made, to look
    // up among the rows (a caption such as "Evocation" selects its own row)
    // and append when none shows it.
    [[nodiscard]] LoadChoice onLoad(const QString& cell) const;
    // The caption of the chosen row ("" when none). "****" and "" give "****";
    // a caption of the table its code, in the table's case; any other caption
    // (a row loading appended) is written back as it reads.
    [[nodiscard]] QString onSave(const QString& caption) const;

private:
    QList<Entry> m_entries;
    Appended m_appended = Appended::LowerCased;
    Key m_key = Key::WholeCell;
};

} // namespace wg
