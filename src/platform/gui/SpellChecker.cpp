/*
 * Finds a Hunspell dictionary for a locale and asks it about words, converting them to the
 * dictionary's encoding and the suggestions back. A checker without a dictionary holds no Hunspell
 * object, finds every word correct and suggests nothing, so callers need no special case for it.
 */
#include "platform/gui/SpellChecker.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <hunspell.hxx>

namespace wg {

SpellChecker::SpellChecker(const QString& affixPath, const QString& dictionaryPath)
{
    // Hunspell reports missing files on stderr and then accepts nothing; check first.
    if (!QFileInfo(affixPath).isFile() || !QFileInfo(dictionaryPath).isFile())
        return;
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(affixPath).constData(),
                                            QFile::encodeName(dictionaryPath).constData());
    const QString encoding = QString::fromStdString(m_hunspell->get_dict_encoding()).toUpper();
    // Upper case lets "utf-8" match too. An empty name counts as UTF-8, and any other encoding,
    // such as ISO8859-1, is handled as Latin-1.
    m_latin1 = !encoding.isEmpty() && encoding != QLatin1String("UTF-8") && encoding != QLatin1String("UTF8");
    m_language = QFileInfo(dictionaryPath).completeBaseName();
}

SpellChecker::~SpellChecker() = default;

QStringList SpellChecker::dictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

std::unique_ptr<SpellChecker> SpellChecker::forLocale(const QString& localeName)
{
    QStringList names;
    // "de-DE.UTF-8" becomes "de_DE", and the names tried are then "de_DE", "de" and "en_US".
    const QString name = QString(localeName).replace(QLatin1Char('-'), QLatin1Char('_')).section(QLatin1Char('.'), 0, 0);
    if (!name.isEmpty()) {
        names << name;
        if (name.contains(QLatin1Char('_')))
            names << name.section(QLatin1Char('_'), 0, 0);
    }
    names << QStringLiteral("en_US");
    // Names are the outer loop, so the full locale in the last folder wins over the bare language
    // in the first.
    for (const QString& candidate : std::as_const(names)) {
        for (const QString& folder : dictionaryFolders()) {
            const QDir dir(folder);
            const QString aff = dir.filePath(candidate + QStringLiteral(".aff"));
            const QString dic = dir.filePath(candidate + QStringLiteral(".dic"));
            if (QFileInfo(aff).isFile() && QFileInfo(dic).isFile())
                return std::make_unique<SpellChecker>(aff, dic);
        }
    }
    // Empty paths fail the constructor's file check, so the caller gets a checker without a
    // dictionary, not null.
    return std::make_unique<SpellChecker>(QString(), QString());
}

std::shared_ptr<SpellChecker> SpellChecker::shared()
{
    // Created at the first call and kept, so a later change of the system locale has no effect on
    // it.
    static const std::shared_ptr<SpellChecker> checker = forLocale(QLocale::system().name());
    return checker;
}

std::string SpellChecker::encode(const QString& word) const
{
    return m_latin1 ? word.toLatin1().toStdString() : word.toUtf8().toStdString();
}

QString SpellChecker::decode(const std::string& word) const
{
    return m_latin1 ? QString::fromLatin1(word.data(), qsizetype(word.size()))
                    : QString::fromUtf8(word.data(), qsizetype(word.size()));
}

bool SpellChecker::isCorrect(const QString& word) const
{
    if (!m_hunspell || word.isEmpty())
        return true;
    return m_hunspell->spell(encode(word));
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    QStringList result;
    if (!m_hunspell || word.isEmpty())
        return result;
    for (const std::string& suggestion : m_hunspell->suggest(encode(word)))
        result << decode(suggestion);
    return result;
}

} // namespace wg
