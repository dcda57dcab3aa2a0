#include "formats/HighlightDefinition.h"

#include "platform/FileRead.h"
#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"
#include "platform/WholeFileSave.h"

#include <QDomDocument>
#include <QFile>

namespace wg {

namespace {

bool sameName(const QString& name, const char16_t* expected)
{
    return name.compare(QStringView(expected), Qt::CaseInsensitive) == 0;
}

QString bool2YN(bool flag) { return flag ? QStringLiteral("yes") : QStringLiteral("no"); }
bool YN2Bool(const QString& text) { return text.compare(u"yes", Qt::CaseInsensitive) == 0; }

QString firstText(const QDomElement& element)
{
    const QDomNode first = element.firstChild();
    if (first.isNull() || !(first.isText() || first.isCDATASection()))
        throw UnsupportedFormatException(QStringLiteral("The element \"") + element.tagName()
                                         + QStringLiteral("\" holds no text."));
    return first.nodeValue();
}

} // namespace

HighlightDefinition::HighlightDefinition() = default;

HighlightDefinition::~HighlightDefinition() = default;

void HighlightDefinition::addContext(std::unique_ptr<HighlightContext> context)
{
    if (context)
        m_contexts.push_back(std::move(context));
}

QString HighlightDefinition::syntaxRegEx()
{
    QStringList parts;
    for (const auto& context : m_contexts) {
        const QString pattern = context->contextRegEx();
        if (!pattern.isEmpty())
            parts << pattern;
    }
    return parts.isEmpty() ? QString() : u'(' + parts.join(u'|') + u')';
}

void HighlightDefinition::prepare()
{
    if (m_prepared)
        return;
    for (const auto& context : m_contexts)
        context->prepare();
    const QString pattern = syntaxRegEx();
    if (!pattern.isEmpty())
        m_scanner = compileHighlightPattern(pattern, _caseSensitive);
    m_prepared = true;
}

const HighlightContext* HighlightDefinition::findContextForMatch(const QString& matched,
                                                                 QRegularExpression::MatchOptions options) const
{
    // The first context whose own pattern occurs anywhere in the match takes it.
    for (const auto& context : m_contexts) {
        if (context->identifies(matched, options))
            return context.get();
    }
    return nullptr;
}

bool HighlightDefinition::highlight(const QString& text, const HighlightSink& given)
{
    // Checked once here rather than by every search of the pass.
    HighlightSink sink = given;
    if (QStringView(text).isValidUtf16())
        sink.matchOptions |= QRegularExpression::DontCheckSubjectStringMatchOption;
    const auto colour = [&](qsizetype start, qsizetype length, quint32 rgb) {
        if (length > 0 && sink.setColor)
            sink.setColor(start, length, rgb);
    };
    prepare();
    if (m_scanner.pattern().isEmpty()) {
        colour(0, text.size(), _defaultColor);
        return true;
    }
    try {
        qsizetype position = 0;
        qsizetype colouredTo = 0;
        while (position <= text.size()) {
            if (sink.cancelled && sink.cancelled())
                return false;
            const QRegularExpressionMatch match = m_scanner.match(text, position, QRegularExpression::NormalMatch, sink.matchOptions);
            if (!match.hasMatch())
                break;
            const QString matched = match.captured(1);
            const qsizetype start = match.capturedStart(1);
            colour(colouredTo, start - colouredTo, _defaultColor);
            colouredTo = start;
            qsizetype next = match.capturedEnd(0);
            if (const HighlightContext* context = findContextForMatch(matched, sink.matchOptions)) {
                context->highlight(text, sink, matched, start, next);
                colouredTo = std::max(colouredTo, next);
            }
            // An empty match moves the scan one character on.
            position = std::max(next, match.capturedStart(0) + 1);
        }
        colour(colouredTo, text.size() - colouredTo, _defaultColor);
    } catch (const HighlightCancelled&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// XML

bool HighlightDefinition::loadFromXml(const QString& xml)
{
    try {
        QDomDocument document;
        if (!document.setContent(xml))
            return false;
        // The root is the first element; a declaration or comment before it is no child we read.
        const QDomElement root = document.firstChildElement();
        if (root.isNull() || !sameName(root.tagName(), u"highlightDefinition"))
            return false;
        bool ok = false;
        const double version = root.attribute(QStringLiteral("version")).trimmed().toDouble(&ok);
        if (!ok || version != 1.0)
            return false;
        for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (sameName(child.tagName(), u"name")) {
                _name = firstText(child);
            } else if (sameName(child.tagName(), u"contexts")) {
                _defaultColor = HighlightContext::readColor(child.attribute(QStringLiteral("defaultColor")));
                _caseSensitive = YN2Bool(child.attribute(QStringLiteral("caseSensitive")));
                for (QDomElement c = child.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                    auto context = std::make_unique<HighlightContext>(_caseSensitive);
                    context->loadFromXmlNode(c);
                    addContext(std::move(context));
                }
            }
        }
        m_prepared = false;
        return true;
    } catch (const RuntimeException&) {
        return false;
    }
}

bool HighlightDefinition::loadFromXml(const FolderItem& file)
{
    if (file.isNull())
        return false;
    // Part of a definition is none: a read that fails part-way loads nothing.
    const FileRead::Whole in = FileRead::readWhole(file.path());
    if (!in)
        return false;
    return loadFromXml(QString::fromUtf8(in.bytes));
}

QString HighlightDefinition::toXml() const
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("highlightDefinition"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    document.appendChild(root);
    QDomElement name = document.createElement(QStringLiteral("name"));
    name.appendChild(document.createTextNode(_name));
    root.appendChild(name);
    root.insertBefore(document.createTextNode(QStringLiteral("\n\t")), name);
    QDomElement contexts = document.createElement(QStringLiteral("contexts"));
    contexts.setAttribute(QStringLiteral("defaultColor"), HighlightContext::colorText(_defaultColor));
    contexts.setAttribute(QStringLiteral("caseSensitive"), bool2YN(_caseSensitive));
    root.appendChild(contexts);
    for (const auto& context : m_contexts)
        context->appendToXMLNode(document, contexts, 2);
    root.insertBefore(document.createTextNode(QStringLiteral("\n\t")), contexts);
    contexts.appendChild(document.createTextNode(QStringLiteral("\n\t")));
    root.appendChild(document.createTextNode(QStringLiteral("\n")));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + document.toString(-1) + u'\n';
}

bool HighlightDefinition::saveAsXml(const FolderItem& file) const
{
    if (file.isNull())
        return false;
    try {
        return WholeFileSave::save(file.path(), toXml().toUtf8()).ok;
    } catch (const RuntimeException&) {
        return false;
    }
}

} // namespace wg
