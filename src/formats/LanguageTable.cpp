#include "formats/LanguageTable.h"

#include "formats/TwoDayer.h"
#include "platform/FolderItem.h"

#include <QFileInfo>

#include <algorithm>

namespace wg {

namespace {

const QString kVersion = QStringLiteral("<VERSION>");
const QString kBasedOn = QStringLiteral("<BASEDON>");

// The code of a text's first character (a whole code point); 0 for "".
char32_t firstCode(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

QString characterOf(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isOpener(QChar c) { return c == u'<' || c == u'*'; }
bool isCloser(QChar c) { return c == u'>' || c == u'*'; }

} // namespace

LanguageTable::LanguageTable() = default;
LanguageTable::~LanguageTable() = default;

QString LanguageTable::getCipher(const QString& character, bool keep) const
{
    const auto found = m_cipher.constFind(firstCode(character));
    if (found != m_cipher.constEnd() && !character.isEmpty())
        return *found;
    return keep ? character : QString();
}

void LanguageTable::setCipher(const QString& character, const QString& replacement)
{
    if (character.isEmpty())
        return;
    const char32_t code = firstCode(character);
    // A letter that stands for itself, in either case, needs no entry.
    if (replacement.compare(characterOf(code), Qt::CaseInsensitive) == 0) {
        m_cipher.remove(code);
        return;
    }
    m_cipher.insert(code, replacement);
}

QList<std::pair<char32_t, QString>> LanguageTable::cipherEntries() const
{
    QList<std::pair<char32_t, QString>> entries;
    entries.reserve(m_cipher.size());
    for (auto it = m_cipher.constBegin(); it != m_cipher.constEnd(); ++it)
        entries.append({it.key(), it.value()});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

QString LanguageTable::getWordLookup(const QString& word, bool keep) const
{
    if (const QString* found = m_words.find(word))
        return *found;
    return keep ? word : QString();
}

void LanguageTable::setWordLookup(const QString& word, const QString& translation)
{
    if (word.isEmpty())
        return;
    m_words.insert(word, translation);
}

void LanguageTable::removeWordLookup(const QString& word)
{
    m_words.remove(word);
}

QString LanguageTable::cleanCell(const QString& text)
{
    QString cleaned = text;
    for (QChar& c : cleaned)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return cleaned;
}

void LanguageTable::setRowCells(qsizetype row, const QString& source, const QString& translation)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].source = cleanCell(source);
    m_rows[row].translation = cleanCell(translation);
}

void LanguageTable::storeRow(qsizetype row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    WordRow& entry = m_rows[row];
    if (entry.storedKey.compare(entry.source, Qt::CaseInsensitive) != 0)
        removeWordLookup(entry.storedKey);
    setWordLookup(entry.source, entry.translation);
    entry.storedKey = entry.source;
}

qsizetype LanguageTable::insertRow(qsizetype at, const QString& source)
{
    at = std::clamp<qsizetype>(at, 0, m_rows.size());
    m_rows.insert(at, WordRow{cleanCell(source), QString(), QString()});
    return at;
}

void LanguageTable::removeRow(qsizetype row)
{
    if (row >= 0 && row < m_rows.size())
        m_rows.removeAt(row);
}

void LanguageTable::load(const TwoDayer& table)
{
    version.clear();
    basedOn.clear();
    m_cipher.clear();
    m_words.clear();
    m_rows.clear();
    const qint32 keyColumn = table.getColumnId(QStringLiteral("Key"));
    const qint32 valueColumn = table.getColumnId(QStringLiteral("Value"));
    const auto cell = [&table](qint32 row, qint32 column) {
        return column < 0 ? QString() : table.getValue(row, column, true);
    };
    const qint32 total = table.getTotalRows();
    m_rows.reserve(total);
    for (qint32 row = 0; row < total; ++row) {
        const QString key = cell(row, keyColumn);
        const QString value = cell(row, valueColumn);
        if (key.compare(kVersion, Qt::CaseInsensitive) == 0) {
            version = value;
        } else if (key.compare(kBasedOn, Qt::CaseInsensitive) == 0) {
            basedOn = value;
        } else if (key.startsWith(u'^')) {
            setCipher(key.mid(1), value);
        } else {
            setWordLookup(key, value);
            m_rows.append(WordRow{cleanCell(key), cleanCell(value), key});
        }
    }
}

bool LanguageTable::readFile(const QString& path, TwoDayer& table)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (!table.Read(FolderItem(path)))
        return false;
    load(table);
    return true;
}

std::unique_ptr<TwoDayer> LanguageTable::toTwoDayer() const
{
    auto table = std::make_unique<TwoDayer>();
    table->setColumnName(0, QStringLiteral("id"));
    table->setColumnName(1, QStringLiteral("Key"));
    table->setColumnName(2, QStringLiteral("Value"));
    qint32 counter = 0;
    const auto write = [&](const QString& key, const QString& value) {
        table->setValue(counter, 0, QString::number(counter), false);
        table->setValue(counter, 1, key, true);
        table->setValue(counter, 2, value, true);
        ++counter;
    };
    if (!version.isEmpty())
        write(kVersion, version);
    if (!basedOn.isEmpty())
        write(kBasedOn, basedOn);
    // Every entry, whatever its code, so that a table read and saved keeps
    // its punctuation and accented rows.
    for (const auto& [code, replacement] : cipherEntries()) {
        const QString character = characterOf(code);
        if (replacement.compare(character, Qt::CaseInsensitive) != 0)
            write(u'^' + character, replacement);
    }
    for (const WordRow& row : m_rows)
        write(row.source, row.translation);
    return table;
}

void LanguageTable::appendWordTranslation(QString& out, const QString& word) const
{
    out += translateWord(word);
}

QString LanguageTable::translateWord(const QString& word) const
{
    QString translation = getWordLookup(word, false);
    if (translation.isEmpty()) {
        translation.reserve(word.size());
        for (const QChar c : word) {
            const auto found = m_cipher.constFind(c.unicode());
            if (found != m_cipher.constEnd() && !found->isEmpty())
                translation += *found;
            else
                translation += c;
        }
    }
    // Tested in this order, so a word of digits only counts as upper case.
    if (word == word.toUpper())
        return translation.toUpper();
    if (word == word.toLower())
        return translation.toLower();
    return translation;
}

QString LanguageTable::translate(const QString& text) const
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    qsizetype wordStart = -1;  // the pending word is text[wordStart, i)
    bool inPassage = false;
    const auto flush = [&](qsizetype end) {
        if (wordStart >= 0) {
            appendWordTranslation(out, text.mid(wordStart, end - wordStart));
            wordStart = -1;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inPassage) {
            out += c;
            if (isCloser(c))
                inPassage = false;
        } else if (isOpener(c)) {
            inPassage = true;
            flush(i);
            out += c;
        } else if (isWordCharacter(c)) {
            if (wordStart < 0)
                wordStart = i;
        } else {
            flush(i);
            out += c;
        }
    }
    flush(text.size());
    return out;
}

} // namespace wg
