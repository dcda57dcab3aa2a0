#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace wg {

class FolderItem;

// The pattern file of the NWScript window's Script Update Syntax: an ordered
// list of regular-expression replacements, each applied to the whole text of
// the previous one.
//
//   <SearchDefinition>
//     <pattern casesensitive="TRUE" replaceallmatches="FALSE">
//       <find>regular expression</find>
//       <replace>replacement; \1 names a group</replace>
//     </pattern>
//   </SearchDefinition>
//
// Element names and "TRUE"/"FALSE" ignore letter case. White space inside
// "find" and "replace" is kept as written, texts made of blanks only
// included; a pattern lacking a "find" with text or a "replace" element with
// content is not applied.
class ReplaceAllFile {
public:
    struct Pattern {
        QString find;
        QString replace;
        bool caseSensitive = false;
        bool replaceAll = true;
    };

    // The patterns to apply, in order; nullopt when the file cannot be opened,
    // is not well-formed XML or its root is not "SearchDefinition". A read
    // that fails part-way raises IOException with the system's reason.
    [[nodiscard]] static std::optional<QList<Pattern>> read(const FolderItem& file);
    [[nodiscard]] static std::optional<QList<Pattern>> parse(const QByteArray& xml);

    // One replacement over the whole text; nullopt when the engine rejects the pattern.
    [[nodiscard]] static std::optional<QString> replace(const QString& text, const Pattern& pattern);
};

} // namespace wg
