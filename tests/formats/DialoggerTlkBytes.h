#pragma once

// Builds small TLK V3.0 files as bytes for the talk-table tests, field by
// field, so each test states the layout it feeds in.

#include "support/RecordingProgressBar.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <optional>

namespace wg::tlktest {

struct RawEntry {
    quint32 flags = 0;
    QByteArray resref;      ///< up to 16 bytes, zero-filled
    QByteArray text;        ///< placed one after the other in the string data
    float soundLength = 0;
    std::optional<qint32> textOffset;  ///< overrides the computed offset
    std::optional<qint32> textSize;    ///< overrides the computed size
};

// A text entry (flag 1).
inline RawEntry textEntry(const QByteArray& text) { return RawEntry{1, {}, text, 0, {}, {}}; }

struct RawTable {
    QByteArray signature = "TLK ";
    QByteArray version = "V3.0";
    qint32 languageId = 0;
    QList<RawEntry> entries;
    std::optional<qint32> stringCount;  ///< overrides entries.size()
    std::optional<qint32> dataOffset;   ///< overrides 20 + 40 * entries
};

inline void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

inline QByteArray tlkBytes(const RawTable& t)
{
    const qsizetype n = t.entries.size();
    QByteArray out(20 + 40 * n, '\0');
    out.replace(0, 4, t.signature.left(4));
    out.replace(4, 4, t.version.left(4));
    put32(out, 8, static_cast<quint32>(t.languageId));
    put32(out, 12, static_cast<quint32>(t.stringCount.value_or(static_cast<qint32>(n))));
    const qint32 dataOffset = static_cast<qint32>(20 + 40 * n);
    put32(out, 16, static_cast<quint32>(t.dataOffset.value_or(dataOffset)));
    QByteArray strings;
    for (qsizetype i = 0; i < n; ++i) {
        const RawEntry& e = t.entries[i];
        const qsizetype r = 20 + 40 * i;
        put32(out, r, e.flags);
        out.replace(r + 4, e.resref.size(), e.resref);
        put32(out, r + 28, static_cast<quint32>(e.textOffset.value_or(static_cast<qint32>(strings.size()))));
        put32(out, r + 32, static_cast<quint32>(e.textSize.value_or(static_cast<qint32>(e.text.size()))));
        qToLittleEndian<float>(e.soundLength, out.data() + r + 36);
        strings += e.text;
    }
    return out + strings;
}

inline quint32 get32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline float getFloat(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<float>(bytes.constData() + at);
}

} // namespace wg::tlktest
