#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

namespace wg {

// Word lookup in one Hunspell dictionary. A checker whose dictionary files are
// missing or unreadable is "unavailable": it calls every word correct and
// suggests nothing, so a field that uses it simply shows no underlines.
// Not thread-safe; used from the GUI thread.
class SpellChecker {
public:
    // The dictionary "<affixPath>" + "<dictionaryPath>" (.aff and .dic files).
    SpellChecker(const QString& affixPath, const QString& dictionaryPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // The installed dictionary for a locale name such as "de_DE", else for its
    // language alone ("de"), else the US English one; unavailable when none is
    // installed.
    [[nodiscard]] static std::unique_ptr<SpellChecker> forLocale(const QString& localeName);
    // The checker of the user's locale, loaded on first use and shared by every field.
    [[nodiscard]] static std::shared_ptr<SpellChecker> shared();
    // The folders searched for dictionaries, in order.
    [[nodiscard]] static QStringList dictionaryFolders();

    [[nodiscard]] bool isAvailable() const { return m_hunspell != nullptr; }
    [[nodiscard]] QString language() const { return m_language; }
    // True for a correctly spelt word, and for every word when unavailable.
    [[nodiscard]] bool isCorrect(const QString& word) const;
    [[nodiscard]] QStringList suggestions(const QString& word) const;

private:
    [[nodiscard]] std::string encode(const QString& word) const;
    [[nodiscard]] QString decode(const std::string& word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_language;
    bool m_latin1 = false; ///< the dictionary is in a single-byte encoding rather than UTF-8
};

} // namespace wg
