#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace wg {

// The text form of the KeyValues files Steam keeps its libraries in
// ("steamapps/libraryfolders.vdf", "steamapps/appmanifest_<id>.acf"): a key
// followed either by a value or by a section in braces of further entries.
// Keys and values are double-quoted (escapes \\ \" \n \t) or bare words; "//"
// starts a comment to the end of the line; a "[$...]" condition after an
// entry is skipped. Text is UTF-8.
//
// These files come from outside the program and are read as hostile: a file
// above kMaxFileBytes, sections nested deeper than kMaxDepth or more than
// kMaxEntries entries are refused with a reason, never read on. The parser
// keeps its own stack, so no input decides how deep the program recurses.
// Plain values; safe on any thread.
class SteamKeyValues {
public:
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 32;
    static constexpr qsizetype kMaxEntries = 200000;

    struct Node {
        QString key;
        QString value;        ///< a value entry's text; empty for a section
        QList<Node> children; ///< a section's entries in file order
        bool section = false;

        // The first entry of that key, ignoring letter case as Steam does; null when none.
        [[nodiscard]] const Node* child(QStringView name) const;
        // The value of the first value entry of that key; empty when none.
        [[nodiscard]] QString text(QStringView name) const;
    };

    // The top-level entries as the children of an unnamed section, or the
    // reason the text was refused (then the tree is empty).
    struct Result {
        Node root;
        QString error;
        [[nodiscard]] bool ok() const { return error.isEmpty(); }
    };

    [[nodiscard]] static Result parse(QByteArrayView text);
    // Reads at most kMaxFileBytes of the file; the error names the path.
    [[nodiscard]] static Result read(const QString& path);
};

} // namespace wg
