#pragma once

#include "formats/HighlightContext.h"

#include <QRegularExpression>
#include <QString>

#include <memory>
#include <vector>

namespace wg {

class FolderItem;

// A syntax definition: how the text of one kind of document is coloured. A
// name, a default colour for text no context claims, whether patterns match
// letter case exactly, and an ordered list of contexts; the first context in
// the list wins a match.
//
// Definitions are XML files ("highlightDefinition" root, version 1): a
// "name" and a "contexts" element holding "highlightContext" elements with
// their "startRegEx", "endRegEx", "entryRegEx", "keywords", "regExes" and
// nested contexts. Element names and "yes" ignore letter case; unknown
// elements are passed over.
//
// One definition colours one text at a time; a pass reads the definition
// only, once its patterns are compiled (the first pass compiles them). The
// definition owns its contexts.
class HighlightDefinition {
public:
    HighlightDefinition();
    ~HighlightDefinition();
    HighlightDefinition(const HighlightDefinition&) = delete;
    HighlightDefinition& operator=(const HighlightDefinition&) = delete;

    [[nodiscard]] const QString& Name() const { return _name; }
    void setName(const QString& name) { _name = name; }
    [[nodiscard]] quint32 DefaultColor() const { return _defaultColor; }
    void setDefaultColor(quint32 rgb) { _defaultColor = rgb & 0xFFFFFFu; }
    [[nodiscard]] bool CaseSensitive() const { return _caseSensitive; }
    void setCaseSensitive(bool caseSensitive) { _caseSensitive = caseSensitive; }

    void addContext(std::unique_ptr<HighlightContext> context);
    [[nodiscard]] const std::vector<std::unique_ptr<HighlightContext>>& contexts() const { return m_contexts; }

    // Colours the whole text: every character gets a colour through the sink.
    // False when the sink cancelled the pass. A pattern the engine rejects
    // raises InvalidArgumentException before any colour is set.
    bool highlight(const QString& text, const HighlightSink& sink);
    // Compiles every pattern (highlight does so on its first pass).
    void prepare();

    // True on success; a failed load keeps what was read before the failure.
    [[nodiscard]] bool loadFromXml(const QString& xml);
    // A file that cannot be read whole (a read that fails part-way) loads nothing.
    [[nodiscard]] bool loadFromXml(const FolderItem& file);
    [[nodiscard]] bool saveAsXml(const FolderItem& file) const;
    // The definition as the XML text saveAsXml writes.
    [[nodiscard]] QString toXml() const;

private:
    [[nodiscard]] QString syntaxRegEx();
    [[nodiscard]] const HighlightContext* findContextForMatch(const QString& matched,
                                                              QRegularExpression::MatchOptions options) const;

    QString _name;
    std::vector<std::unique_ptr<HighlightContext>> m_contexts;
    quint32 _defaultColor = 0;
    bool _caseSensitive = false;
    QRegularExpression m_scanner;  ///< the combined pattern, compiled by prepare()
    bool m_prepared = false;
};

} // namespace wg
