/*
 * Colours text by a tree of nested contexts, each recognised by regular expressions. A tree is
 * loaded from XML or built with the add methods; prepare() then derives and compiles the patterns,
 * and has to run before highlight(), which is const and compiles nothing. While scanning, a
 * context searches its text with one alternation made of its children's patterns, finds the child
 * that owns a match and hands over the match, its offset and the scan position, which a delimited
 * child moves past its end marker. Ranges leave through the sink, which can also stop the run.
 */
#include "formats/HighlightContext.h"

#include "platform/RuntimeException.h"

#include <QDomDocument>
#include <QDomElement>

namespace wg {

namespace {

// Cancelling is an exception so that it leaves every nested highlight() call at once; ranges
// already given to the sink are not taken back.
void checkCancelled(const HighlightSink& sink)
{
    if (sink.cancelled && sink.cancelled())
        throw HighlightCancelled{};
}

void colour(const HighlightSink& sink, qsizetype start, qsizetype length, quint32 rgb)
{
    // Both sink callbacks are optional, and empty ranges are never reported.
    if (length > 0 && sink.setColor)
        sink.setColor(start, length, rgb);
}

// The alternatives joined in order; contexts without a pattern find nothing
// rather than an empty match at every position.
QString joinAlternatives(const QStringList& parts)
{
    // Skipping empty parts turns "a", "", "b" into "a|b"; "a||b" would also match the empty string
    // wherever "a" fails.
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(u'|');
}

bool sameName(const QString& name, const char16_t* expected)
{
    return name.compare(QStringView(expected), Qt::CaseInsensitive) == 0;
}

// The text of an element: the value of its first child, which must be text.
QString elementText(const QDomElement& element)
{
    const QDomNode first = element.firstChild();
    if (first.isNull() || !(first.isText() || first.isCDATASection()))
        throw UnsupportedFormatException(QStringLiteral("The element \"") + element.tagName()
                                         + QStringLiteral("\" holds no text."));
    return first.nodeValue();
}

// One line end and `level` tabs before the node; with `closing`, the same
// as its last child so its end tag starts a line at its own indentation.
void indentNode(QDomDocument& document, QDomNode node, int level, bool closing)
{
    // Level 2 gives a line end and two tabs. QDomNode is a handle to shared data, so changing the
    // by-value parameter changes the document itself. The node must already be attached, since one
    // without a parent gets no indentation before it; neither does the root element.
    const QString text = u'\n' + QString(level, u'\t');
    QDomNode parent = node.parentNode();
    if (!parent.isNull() && !parent.isDocument())
        parent.insertBefore(document.createTextNode(text), node);
    if (closing)
        node.appendChild(document.createTextNode(text));
}

} // namespace

QRegularExpression compileHighlightPattern(const QString& pattern, bool caseSensitive)
{
    // "." also matches line ends, so one match can span several lines, and "^" and "$" work at
    // each line.
    QRegularExpression::PatternOptions options =
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    // "^" and "$" see CR, LF and CR LF alike as line ends.
    QRegularExpression re(QStringLiteral("(*ANYCRLF)") + pattern, options);
    if (!re.isValid())
        throw InvalidArgumentException(QStringLiteral("The pattern \"") + pattern
                                       + QStringLiteral("\" is not valid: ") + re.errorString()
                                       + QStringLiteral(" at offset ")
                                       + QString::number(std::max<qsizetype>(0, re.patternErrorOffset())));
    // Compiles now rather than during the first match.
    re.optimize();
    return re;
}

HighlightContext::HighlightContext(bool caseSensitive) : m_caseSensitive(caseSensitive) {}

HighlightContext::~HighlightContext() = default;

void HighlightContext::addSubContext(std::unique_ptr<HighlightContext> context)
{
    // Takes ownership. The order of adding matters: at the same position the earlier child's
    // alternative is tried first, and findSubContextForMatch() also asks the children in this
    // order.
    if (context)
        m_subContexts.push_back(std::move(context));
}

void HighlightContext::addKeyword(const QString& word)
{
    if (!word.isEmpty())
        m_keywords << word;
}

void HighlightContext::addRegEx(const QString& pattern)
{
    if (!pattern.isEmpty())
        m_regexes << pattern;
}

// A start pattern of blanks only does not count as a delimiter, and a start without an end leaves
// the context coloured by its match alone.
bool HighlightContext::isDelimited() const { return !_startRegex.trimmed().isEmpty() && !_endRegex.isEmpty(); }

// Gives the pattern by which a parent finds this context; the first source that is set wins:
// start, entry, keywords, expressions, then the children's patterns. A derived pattern is cached
// once it is not empty, so keywords or expressions added later do not change it.
QString HighlightContext::contextRegEx()
{
    if (!_startRegex.isEmpty())
        return _startRegex;
    if (!_entryRegEx.isEmpty())
        return _entryRegEx;
    if (!_contextRegEx.isEmpty())
        return _contextRegEx;
    if (!m_keywords.isEmpty()) {
        // "if" and "else" become "\b(if|else)\b", so "iffy" is not matched. The words go in
        // unescaped and act as pattern text.
        _contextRegEx = QStringLiteral("\\b(") + m_keywords.join(u'|') + QStringLiteral(")\\b");
        return _contextRegEx;
    }
    if (!m_regexes.isEmpty()) {
        _contextRegEx = u'(' + m_regexes.join(u'|') + u')';
        return _contextRegEx;
    }
    _contextRegEx = subContextRegEx();
    return _contextRegEx;
}

QString HighlightContext::subContextRegEx()
{
    if (!_subContextRegEx.isEmpty() || m_subContexts.empty())
        return _subContextRegEx;
    // Collects patterns recursively, because a child with none of its own answers with those of
    // its children. The outer parentheses make the whole alternation group 1, which highlight()
    // reads.
    QStringList parts;
    for (const auto& sub : m_subContexts)
        parts << sub->contextRegEx();
    const QString joined = joinAlternatives(parts);
    if (!joined.isEmpty())
        _subContextRegEx = u'(' + joined + u')';
    return _subContextRegEx;
}

void HighlightContext::prepare()
{
    if (m_prepared)
        return;
    const QString own = contextRegEx();
    // Identifying a match follows the definition's letter-case rule, so a
    // case-sensitive pattern of capitals does not claim mixed-case words.
    if (!own.isEmpty())
        m_identifier = compileHighlightPattern(own, m_caseSensitive);
    if (isDelimited())
        m_endMatcher = compileHighlightPattern(_endRegex, m_caseSensitive);
    else if (!_entryRegEx.isEmpty())
        m_entryMatcher = compileHighlightPattern(_entryRegEx, m_caseSensitive);
    const QString sub = subContextRegEx();
    if (!sub.isEmpty())
        m_subMatcher = compileHighlightPattern(sub, m_caseSensitive);
    for (const auto& context : m_subContexts)
        context->prepare();
    // Set last, so a pattern that throws leaves the context unprepared and a later call tries
    // again.
    m_prepared = true;
}

void HighlightContext::highlight(const QString& searched, const HighlightSink& sink, const QString& matched,
                                 qsizetype start, qsizetype& position) const
{
    QString text;
    if (isDelimited()) {
        const qsizetype open = std::max<qsizetype>(0, position - matched.size());
        const QRegularExpressionMatch close = m_endMatcher.match(searched, position);
        if (close.hasMatch()) {
            text = searched.mid(open, close.capturedEnd(0) - open);
            position = close.capturedEnd(0);
        } else {
            // Unclosed: it runs to the end, and nothing after the opening is searched again.
            text = searched.mid(open);
            position = searched.size();
        }
    } else if (!_entryRegEx.isEmpty()) {
        const QRegularExpressionMatch entry = m_entryMatcher.match(matched);
        if (entry.hasMatch())
            text = entry.lastCapturedIndex() >= 1 ? entry.captured(1) : entry.captured(0);
        else
            text = matched;
    } else {
        text = matched;
    }
    // The context's own range goes out before those of its children, so a sink that lets later
    // colours replace earlier ones shows the nested ones.
    colour(sink, start, text.size(), _color);

    // A default matcher has an empty pattern, which would match at every position.
    if (m_subMatcher.pattern().isEmpty() || text.isEmpty())
        return;
    qsizetype at = 0;
    while (at <= text.size()) {
        checkCancelled(sink);
        const QRegularExpressionMatch sub = m_subMatcher.match(text, at);
        if (!sub.hasMatch())
            break;
        const qsizetype subStart = sub.capturedStart(1);
        qsizetype next = sub.capturedEnd(0);
        // Offsets add up down the tree: a child found at 4 in a text starting at 100 is reported
        // from 104.
        if (const HighlightContext* context = findSubContextForMatch(sub.captured(1), text, subStart))
            context->highlight(text, sink, sub.captured(1), start + subStart, next);
        // An empty match moves the scan one character on.
        at = std::max(next, sub.capturedStart(0) + 1);
    }
}

const HighlightContext* HighlightContext::findSubContextForMatch(const QString& subMatch, const QString& contextText,
                                                                 qsizetype position) const
{
    for (const auto& sub : m_subContexts) {
        if (sub->m_identifier.pattern().isEmpty())
            continue;
        // Matches within the surrounding text, not on the match alone, so "\b" and lookarounds see
        // the neighbouring characters.
        const QRegularExpressionMatch m = sub->m_identifier.match(contextText, position);
        if (m.hasMatch() && m.captured(0).compare(subMatch, Qt::CaseInsensitive) == 0)
            return sub.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// XML

QString HighlightContext::colorText(quint32 rgb) { return u'#' + QString::number(rgb & 0xFFFFFFu, 16).toUpper(); }

quint32 HighlightContext::readColor(const QString& text)
{
    // Accepts "#", "&h", "0x" or bare hexadecimal digits and keeps the low 24 bits: "#80FF0000"
    // gives 0xFF0000. Unreadable or missing text gives 0. Short forms work too, which colorText()
    // relies on, as it writes 0x0000FF as "#FF".
    QString digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    else if (digits.startsWith(u"&h", Qt::CaseInsensitive) || digits.startsWith(u"0x", Qt::CaseInsensitive))
        digits.remove(0, 2);
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    return ok ? (value & 0xFFFFFFu) : 0;
}

void HighlightContext::loadFromXmlNode(const QDomElement& element)
{
    _name = element.attribute(QStringLiteral("name"));
    _color = readColor(element.attribute(QStringLiteral("highlightColor")));
    // Tag names are compared ignoring case and unknown elements are passed over. Walking elements
    // only also skips the indentation that appendToXMLNode() writes between them.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (sameName(name, u"startRegEx")) {
            _startRegex = elementText(child);
        } else if (sameName(name, u"endRegEx")) {
            _endRegex = elementText(child);
        } else if (sameName(name, u"entryRegEx")) {
            _entryRegEx = elementText(child);
        } else if (sameName(name, u"keywords") || sameName(name, u"regExes")) {
            const bool keywords = sameName(name, u"keywords");
            for (QDomElement item = child.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
                if (keywords)
                    addKeyword(elementText(item));
                else
                    addRegEx(elementText(item));
            }
        } else if (sameName(name, u"highlightContext")) {
            // Children inherit the letter-case rule, and join the tree only once fully loaded.
            auto sub = std::make_unique<HighlightContext>(m_caseSensitive);
            sub->loadFromXmlNode(child);
            addSubContext(std::move(sub));
        }
    }
}

void HighlightContext::appendToXMLNode(QDomDocument& document, QDomElement& parent, int level) const
{
    QDomElement element = document.createElement(QStringLiteral("highlightContext"));
    // Attached before it is filled, because indentNode() needs the parent.
    parent.appendChild(element);
    element.setAttribute(QStringLiteral("name"), _name);
    element.setAttribute(QStringLiteral("highlightColor"), colorText(_color));
    const auto textElement = [&](QDomElement& into, const QString& tag, const QString& text, int indent) {
        QDomElement e = document.createElement(tag);
        e.appendChild(document.createTextNode(text));
        into.appendChild(e);
        // No closing indentation here: it would add white space to the element's content beside
        // the pattern.
        indentNode(document, e, indent, false);
    };
    if (!_startRegex.isEmpty())
        textElement(element, QStringLiteral("startRegEx"), _startRegex, level + 1);
    if (!_endRegex.isEmpty())
        textElement(element, QStringLiteral("endRegEx"), _endRegex, level + 1);
    if (!_entryRegEx.isEmpty())
        textElement(element, QStringLiteral("entryRegEx"), _entryRegEx, level + 1);
    const auto list = [&](const QString& tag, const QStringList& items) {
        if (items.isEmpty())
            return;
        QDomElement e = document.createElement(tag);
        element.appendChild(e);
        for (const QString& item : items)
            textElement(e, QStringLiteral("string"), item, level + 2);
        // Runs after the items are in, so that the closing line end is the last child.
        indentNode(document, e, level + 1, true);
    };
    list(QStringLiteral("keywords"), m_keywords);
    list(QStringLiteral("regExes"), m_regexes);
    for (const auto& sub : m_subContexts)
        sub->appendToXMLNode(document, element, level + 1);
    // A context with nothing in it stays an element with its two attributes only.
    indentNode(document, element, level, element.hasChildNodes());
}

} // namespace wg
