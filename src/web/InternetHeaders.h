#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace wg {

// The header block of one HTTP answer, standing in for the framework's
// InternetHeaders: the raw block as received (status line first, lines joined
// by CR LF, without the blank line that ends it) and its header lines as
// name/value pairs in the order received. Names and values are decoded byte
// for byte (Latin-1), so no byte is lost; values are trimmed.
class InternetHeaders {
public:
    InternetHeaders() = default;
    // Splits a raw block; lines may end in CR LF or a bare LF. Lines without a
    // ":" (the status line, junk) are kept in the source only.
    [[nodiscard]] static InternetHeaders fromBlock(const QByteArray& block);

    [[nodiscard]] const QByteArray& Source() const { return m_source; }
    [[nodiscard]] int Count() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] QString Name(int index) const;  ///< 0-based; empty out of range
    [[nodiscard]] QString Value(int index) const; ///< 0-based; empty out of range
    // The first value under that name, ignoring letter case; empty when absent.
    [[nodiscard]] QString Value(const QString& name) const;

    // A header value from the wire as a message shows it: read as UTF-8
    // (Windows-1252 when it is not), control and format characters shown
    // escaped ("\x01", "\u202E"), and at most kShownLength characters, an
    // ellipsis after a longer one. A hostile server's text stays one short
    // line of what it sent.
    static constexpr qsizetype kShownLength = 80;
    [[nodiscard]] static QString shownValue(QByteArrayView raw);

private:
    QByteArray m_source;
    QList<std::pair<QString, QString>> m_entries;
};

} // namespace wg
