#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDomElement;
class QDomDocument;

namespace wg {

// Where a colouring pass puts its colours: a run of characters (UTF-16
// positions of the coloured text) and an RGB colour (0xRRGGBB). `cancelled`
// is asked at every step of the pass; when it answers true the pass stops
// between two colour runs.
struct HighlightSink {
    std::function<void(qsizetype start, qsizetype length, quint32 rgb)> setColor;
    std::function<bool()> cancelled;
};

// Thrown between two colour runs when the sink says the pass is cancelled;
// HighlightDefinition::highlight catches it.
struct HighlightCancelled {};

// One context of a syntax definition: a kind of thing in the text (a comment,
// a string literal, a keyword group, a pattern group, or a container of
// sub-contexts) with its colour and the patterns that find it. Its kind comes
// from which fields are filled: a start and end pattern make a delimited
// context, an entry pattern an entry context (only its first group is
// coloured), keywords a keyword context (whole words), patterns a pattern
// context, and sub-contexts alone a container.
//
// Keywords and patterns are regular-expression text, joined unescaped. The
// combined patterns are built on first use and kept; call prepare() before a
// pass runs on another thread, after which a pass only reads the context.
// A context owns its sub-contexts.
class HighlightContext {
public:
    explicit HighlightContext(bool caseSensitive = false);
    ~HighlightContext();
    HighlightContext(const HighlightContext&) = delete;
    HighlightContext& operator=(const HighlightContext&) = delete;

    [[nodiscard]] const QString& Name() const { return _name; }
    void setName(const QString& name) { _name = name; }
    [[nodiscard]] quint32 HighlightColor() const { return _color; }
    void setHighlightColor(quint32 rgb) { _color = rgb & 0xFFFFFFu; }
    [[nodiscard]] const QString& StartRegEx() const { return _startRegex; }
    void setStartRegEx(const QString& pattern) { _startRegex = pattern; }
    [[nodiscard]] const QString& EndRegEx() const { return _endRegex; }
    void setEndRegEx(const QString& pattern) { _endRegex = pattern; }
    [[nodiscard]] const QString& EntryRegEx() const { return _entryRegEx; }
    void setEntryRegEx(const QString& pattern) { _entryRegEx = pattern; }
    [[nodiscard]] bool caseSensitive() const { return m_caseSensitive; }

    // Append at the end; an empty text or a missing context is ignored.
    void addSubContext(std::unique_ptr<HighlightContext> context);
    void addKeyword(const QString& word);
    void addRegEx(const QString& pattern);
    [[nodiscard]] const QStringList& keywords() const { return m_keywords; }
    [[nodiscard]] const QStringList& regexes() const { return m_regexes; }
    [[nodiscard]] const std::vector<std::unique_ptr<HighlightContext>>& subContexts() const { return m_subContexts; }

    // The pattern that finds this context; empty when it has none.
    [[nodiscard]] QString contextRegEx();
    // Fills the pattern caches and compiles every pattern of this context and
    // its sub-contexts. A pattern the engine rejects raises
    // InvalidArgumentException here.
    void prepare();

    // Whether the context's own pattern occurs anywhere in the text (letter
    // case as the definition says); false for a context without a pattern. After prepare().
    [[nodiscard]] bool identifies(const QString& text) const
    {
        return !m_identifier.pattern().isEmpty() && m_identifier.match(text).hasMatch();
    }

    // Colours what the context claims. `searched` is the text the context was
    // found in, `matched` what found it, `start` its position in the coloured
    // text, and `position` the search position in `searched` (just after the
    // match); it is moved past what the context consumed.
    void highlight(const QString& searched, const HighlightSink& sink, const QString& matched, qsizetype start,
                   qsizetype& position) const;

    // Fills the context from one "highlightContext" element; throws
    // UnsupportedFormatException for an element that must hold text and holds none.
    void loadFromXmlNode(const QDomElement& element);
    void appendToXMLNode(QDomDocument& document, QDomElement& parent, int level) const;

    // The same colour text the definition files use: "#" and upper-case hex digits.
    [[nodiscard]] static QString colorText(quint32 rgb);
    // Reads "FF0000", "#FF0000" or "&hFF0000"; black for anything else.
    [[nodiscard]] static quint32 readColor(const QString& text);

private:
    [[nodiscard]] bool isDelimited() const;
    [[nodiscard]] QString subContextRegEx();
    [[nodiscard]] const HighlightContext* findSubContextForMatch(const QString& subMatch, const QString& contextText,
                                                                qsizetype position) const;

    quint32 _color = 0;
    QString _name;
    std::vector<std::unique_ptr<HighlightContext>> m_subContexts;
    QString _startRegex;
    QString _endRegex;
    QStringList m_keywords;
    QStringList m_regexes;
    QString _entryRegEx;
    bool m_caseSensitive = false;
    QString _subContextRegEx;
    QString _contextRegEx;
    bool m_prepared = false;
    // Compiled by prepare().
    QRegularExpression m_endMatcher;
    QRegularExpression m_entryMatcher;
    QRegularExpression m_subMatcher;
    QRegularExpression m_identifier;  ///< the context's own pattern, for identifying a sub-match
};

// Compiles a pattern as the engine uses it: "." matches line ends, "^" and "$"
// match at CR, LF and CR LF line ends; InvalidArgumentException when the
// engine rejects it.
[[nodiscard]] QRegularExpression compileHighlightPattern(const QString& pattern, bool caseSensitive);

} // namespace wg
