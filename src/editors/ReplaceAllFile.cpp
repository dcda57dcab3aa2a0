/*
 * Reads search-and-replace patterns from an XML definition and applies them to text. read() loads
 * the bytes and gives them to parse(), which returns the list only when the XML was read without
 * error; replace() handles one pattern per call, so going through the list is left to the caller.
 * nullopt stands for an unusable definition or search expression, while a read that breaks off
 * raises IOException.
 */
#include "editors/ReplaceAllFile.h"

#include "platform/FileRead.h"
#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace wg {

namespace {

bool sameName(QStringView name, const char16_t* expected)
{
    return name.compare(QStringView(expected), Qt::CaseInsensitive) == 0;
}

// The text of an element's first child node (text or CDATA), white space
// kept; nullopt when the element has no child node. Reads to the element's end.
std::optional<QString> firstChildText(QXmlStreamReader& xml)
{
    std::optional<QString> text;
    bool first = true;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            first = false;
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            // depth counts the open child elements, so an end tag at depth 0 is the element's own.
            // Stopping there lets the caller go on with the next sibling.
            if (depth == 0)
                return text;
            --depth;
        } else if (token == QXmlStreamReader::Characters && depth == 0) {
            // Adjacent text and CDATA pieces of the first node come as several tokens.
            if (first || text)
                text = text.value_or(QString()) + xml.text().toString();
        } else if (token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction) {
            if (first)
                first = false;
        }
    }
    return text;
}

} // namespace

std::optional<QList<ReplaceAllFile::Pattern>> ReplaceAllFile::read(const FolderItem& file)
{
    if (file.isNull())
        return std::nullopt;
    // Part of a file is no definition: a read that fails part-way raises.
    const FileRead::Whole in = FileRead::readWhole(file.path());
    if (in.opened && !in)
        throw IOException(FileRead::unreadableMessage(file.path(), in.error));
    // A file that was opened but not read whole has raised above, so only one that could not be
    // opened ends here.
    if (!in)
        return std::nullopt;
    return parse(in.bytes);
}

std::optional<QList<ReplaceAllFile::Pattern>> ReplaceAllFile::parse(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    QList<Pattern> patterns;
    // A wrong root gives nullopt, whereas a proper root without usable patterns gives an empty
    // list.
    if (!xml.readNextStartElement() || !sameName(xml.name(), u"SearchDefinition"))
        return std::nullopt;
    while (xml.readNextStartElement()) {
        if (!sameName(xml.name(), u"pattern")) {
            // Without this the loop would step into the unknown element's children and could take
            // a nested pattern for a top-level one.
            xml.skipCurrentElement();
            continue;
        }
        Pattern pattern;
        const QXmlStreamAttributes attributes = xml.attributes();
        // The two flags default in opposite ways: case counts only on TRUE, and all matches are
        // replaced unless the value is FALSE. A missing or misspelt value thus means ignore case
        // and replace all.
        pattern.caseSensitive = sameName(attributes.value(QStringLiteral("casesensitive")), u"TRUE");
        pattern.replaceAll = !sameName(attributes.value(QStringLiteral("replaceallmatches")), u"FALSE");
        bool sawFind = false;
        bool sawReplace = false;
        while (xml.readNextStartElement()) {
            // Copied before firstChildText moves the reader on, because xml.name() is only a view
            // of the current token.
            const QString name = xml.name().toString();
            const std::optional<QString> text = firstChildText(xml);
            if (!text)
                continue;  // an element without content is passed over
            if (sameName(name, u"find")) {
                pattern.find = *text;
                sawFind = true;
            } else if (sameName(name, u"replace")) {
                pattern.replace = *text;
                sawReplace = true;
            }
        }
        // Both elements must have had content, so a pattern with an empty replace element is
        // dropped. Of repeated elements the last one counts.
        if (sawFind && sawReplace && !pattern.find.isEmpty())
            patterns << pattern;
    }
    // The reader loops simply end at malformed XML, so the error shows only here; the patterns
    // gathered before it are discarded.
    if (xml.hasError())
        return std::nullopt;
    return patterns;
}

std::optional<QString> ReplaceAllFile::replace(const QString& text, const Pattern& pattern)
{
    // Lets ^ and $ match at every line of the text, not just at its two ends.
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!pattern.caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression re(pattern.find, options);
    if (!re.isValid())
        return std::nullopt;
    // QString::replace works in place, so it runs on a copy of the caller's text.
    if (pattern.replaceAll)
        return QString(text).replace(re, pattern.replace);
    const QRegularExpressionMatch first = re.match(text);
    if (!first.hasMatch())
        return text;
    // The replacement of the first match alone, with its group references
    // ("\1" to "\99") as the replace-all form reads them.
    QString replaced;
    const QString& after = pattern.replace;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (after.at(i) == u'\\' && i + 1 < after.size() && after.at(i + 1).isDigit()) {
            int group = after.at(i + 1).digitValue();
            qsizetype used = 1;
            if (i + 2 < after.size() && after.at(i + 2).isDigit()) {
                // A second digit joins the reference only when the match has a group that high.
                // With one group, "\12" gives 12, which is above 1, so group 1 is inserted and the
                // "2" follows as plain text.
                const int two = group * 10 + after.at(i + 2).digitValue();
                if (two <= first.lastCapturedIndex()) {
                    group = two;
                    used = 2;
                }
            }
            replaced += first.captured(group);
            // i stands on the backslash; adding the digits used, and then the loop's own step,
            // lands just after the reference.
            i += used;
        } else {
            replaced += after.at(i);
        }
    }
    QString out = text;
    // Replaces by position, so an equal text elsewhere stays as it is.
    out.replace(first.capturedStart(0), first.capturedLength(0), replaced);
    return out;
}

} // namespace wg
