#pragma once

#include "platform/RuntimeException.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <utility>

namespace wg {

// The framework's JSON error: raised by a strict parse of malformed text and
// by misuse of an item (appending to an object, naming members of an array).
WG_DECLARE_EXCEPTION(JSONException, RuntimeException)

// The framework's JSON item, with which the vault clients, project files and
// bug reports are built: one JSON object or array with value semantics.
//
// - An object keeps its members in the order they were first added; setting a
//   name that is there already replaces its value in place. Names are stored
//   exactly; a lookup tries the exact name first, then one that differs only
//   in letter case.
// - Values are QVariants: an invalid QVariant for null, bool, qint32/qint64,
//   double, QString, or a nested JSONItem.
// - Parsing from text is strict (RFC 8259): an object or array at the top, no
//   text after it, no raw control characters in strings, nesting at most
//   kMaxDepth deep. Anything else raises JSONException.
// - ToString writes the compact form that peers and ".prj" files depend on:
//   no blanks, "\/" for the solidus, the named escapes \" \\ \b \f \n \r \t,
//   every other control character below U+0020 as "\u00XX", all else as text.
class JSONItem {
public:
    static constexpr int kMaxDepth = 512;

    // An empty object; the first Append makes it an array instead.
    JSONItem() = default;
    // Parses the text; JSONException when it is not one whole JSON document.
    explicit JSONItem(QStringView text);

    [[nodiscard]] bool IsArray() const { return m_isArray; }
    // Members of an object, elements of an array.
    [[nodiscard]] qsizetype Count() const { return m_isArray ? m_elements.size() : m_members.size(); }

    // --- Objects ---
    [[nodiscard]] bool HasName(const QString& name) const;
    // The member's value; an invalid QVariant when there is none.
    [[nodiscard]] QVariant Value(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);
    void setValue(const QString& name, const JSONItem& item) { setValue(name, QVariant::fromValue(item)); }
    // The name of the member at `index`; OutOfBoundsException when there is none.
    [[nodiscard]] QString Name(qsizetype index) const;
    // The member's value as an item; JSONException when it is missing or not an object or array.
    [[nodiscard]] JSONItem Child(const QString& name) const;
    bool Remove(const QString& name);

    // --- Arrays ---
    // Appends an element; JSONException on an object that has members.
    void Append(const QVariant& value);
    void Append(const JSONItem& item) { Append(QVariant::fromValue(item)); }
    // The element at `index`; OutOfBoundsException when there is none.
    [[nodiscard]] QVariant ValueAt(qsizetype index) const;
    // The element at `index` as an object: OutOfBoundsException when it is
    // missing, JSONException when it is not an object.
    [[nodiscard]] JSONItem Child(qsizetype index) const;

    // The compact text form (see the class comment).
    [[nodiscard]] QString ToString() const;

private:
    friend class JSONItemParser;
    void writeTo(QString& out) const;
    static void writeValue(QString& out, const QVariant& value);
    [[nodiscard]] qsizetype indexOf(const QString& name) const;

    bool m_isArray = false;
    QList<std::pair<QString, QVariant>> m_members;
    QHash<QString, qsizetype> m_index;  ///< exact name -> position in m_members
    QList<QVariant> m_elements;
};

} // namespace wg

Q_DECLARE_METATYPE(wg::JSONItem)
