/*
 * Builds archive images in memory, byte by byte, so that a test can choose each name, type and
 * stored ID. Each builder works out its section offsets from the entry counts first, fills zeroed
 * tables through the little-endian helpers while the payload grows beside them, and joins the
 * sections at the end. The joining order must match the offset arithmetic, because the headers and
 * tables hold absolute positions from the start of the image.
 */
#pragma once

// Small hand-made ERF, KEY and BIF files for the archive tests.

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <utility>

namespace wg::test {

// The put helpers overwrite bytes in place and never grow the array, so the caller must size it to
// hold at + 4 bytes (at + 2 for putLe16) beforehand.
inline void putLe32(QByteArray& bytes, qint64 at, qint32 value) { qToLittleEndian<qint32>(value, bytes.data() + at); }
inline void putLe16(QByteArray& bytes, qint64 at, quint16 value) { qToLittleEndian<quint16>(value, bytes.data() + at); }
inline qint32 le32At(const QByteArray& bytes, qint64 at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }

struct ErfEntry {
    QByteArray resref;
    quint16 type = 0;
    QByteArray data;
    // Any negative value selects the position, so a negative ID cannot be stored; repeated or
    // out-of-order IDs are written as given.
    qint32 storedId = -1;  ///< -1: the record's position
};

// An ERF: header, localized strings at 160 (texts stored as given), key
// list, resource list, data.
inline QByteArray buildErf(const QByteArray& typeWord, const QByteArray& version,
                           const QList<std::pair<qint32, QByteArray>>& strings, const QList<ErfEntry>& entries,
                           qint32 descriptionStrRef = 0)
{
    // The name width sets the key record size: 24 bytes for exactly "V1.0", 40 for any other
    // version.
    const qint64 width = version == "V1.0" ? 16 : 32;
    QByteArray list;
    for (const auto& [language, text] : strings) {
        QByteArray field(8, '\0');
        putLe32(field, 0, language);
        putLe32(field, 4, qint32(text.size()));
        list += field + text;
    }
    const qint64 n = entries.size();
    const qint64 keyOffset = 160 + list.size();
    const qint64 resourceOffset = keyOffset + n * (width + 8);
    // With "V1.0", no strings and two entries, keys start at 160, resources at 160 + 2 * 24 = 208
    // and data at 208 + 2 * 8 = 224.
    qint64 dataOffset = resourceOffset + n * 8;
    QByteArray keys(n * (width + 8), '\0');
    QByteArray resources(n * 8, '\0');
    QByteArray data;
    for (qint64 i = 0; i < n; ++i) {
        const ErfEntry& e = entries.at(i);
        char* k = keys.data() + i * (width + 8);
        // A longer name is cut at the width; a shorter one keeps the zero fill as its padding.
        memcpy(k, e.resref.constData(), size_t(std::min<qint64>(e.resref.size(), width)));
        qToLittleEndian<qint32>(e.storedId < 0 ? qint32(i) : e.storedId, k + width);
        qToLittleEndian<quint16>(e.type, k + width + 4);
        // Taken before the data is appended, so the offset is where this entry begins: after a
        // 5-byte first entry at 224, the second gets 229.
        putLe32(resources, i * 8, qint32(dataOffset + data.size()));
        putLe32(resources, i * 8 + 4, qint32(e.data.size()));
        data += e.data;
    }
    QByteArray header(160, '\0');
    // Padding or cutting to four characters keeps the copy in bounds for a type word of any
    // length.
    memcpy(header.data(), typeWord.leftJustified(4, ' ', true).constData(), 4);
    memcpy(header.data() + 4, version.leftJustified(4, ' ', true).constData(), 4);
    putLe32(header, 8, qint32(strings.size()));
    putLe32(header, 12, qint32(list.size()));
    putLe32(header, 16, qint32(n));
    putLe32(header, 20, 160);
    putLe32(header, 24, qint32(keyOffset));
    putLe32(header, 28, qint32(resourceOffset));
    putLe32(header, 32, 126);
    putLe32(header, 36, 45);
    putLe32(header, 40, descriptionStrRef);
    return header + list + keys + resources + data;
}

struct KeyEntry {
    QByteArray resref;  ///< padded to 16 bytes with NULs
    quint16 type = 0;
    qint32 id = 0;
};

// A KEY: header, file table, names, key table.
inline QByteArray buildKey(const QList<QByteArray>& bifNames, const QList<KeyEntry>& keys)
{
    const qint64 fileTable = 64;
    // Name offsets are absolute: with two BIFs the names start at 64 + 24 = 88, and after a 9-byte
    // first name the second is at 97.
    qint64 names = fileTable + 12 * bifNames.size();
    QByteArray table(12 * bifNames.size(), '\0');
    QByteArray nameBytes;
    for (qint64 i = 0; i < bifNames.size(); ++i) {
        putLe32(table, i * 12, 1000);
        putLe32(table, i * 12 + 4, qint32(names + nameBytes.size()));
        // Names are joined without terminators, so this length alone marks where one ends.
        putLe16(table, i * 12 + 8, quint16(bifNames.at(i).size()));
        putLe16(table, i * 12 + 10, 1);
        nameBytes += bifNames.at(i);
    }
    const qint64 keyTable = names + nameBytes.size();
    QByteArray keyBytes(22 * keys.size(), '\0');
    for (qint64 i = 0; i < keys.size(); ++i) {
        memcpy(keyBytes.data() + i * 22, keys.at(i).resref.constData(), size_t(std::min<qint64>(keys.at(i).resref.size(), 16)));
        putLe16(keyBytes, i * 22 + 16, keys.at(i).type);
        putLe32(keyBytes, i * 22 + 18, keys.at(i).id);
    }
    QByteArray header(64, '\0');
    memcpy(header.data(), "KEY V1  ", 8);
    putLe32(header, 8, qint32(bifNames.size()));
    putLe32(header, 12, qint32(keys.size()));
    putLe32(header, 16, qint32(fileTable));
    putLe32(header, 20, qint32(keyTable));
    putLe32(header, 24, 103);
    putLe32(header, 28, 1);
    return header + table + nameBytes + keyBytes;
}

// A BIF holding the resources as variable resources 0..n-1.
inline QByteArray buildBif(const QList<QByteArray>& resources, const QByteArray& typeWord = "BIFF",
                           const QByteArray& version = "V1  ")
{
    const qint64 n = resources.size();
    QByteArray header(20, '\0');
    // Unlike in buildErf, both words are copied unpadded, so each must supply four bytes.
    memcpy(header.data(), typeWord.constData(), 4);
    memcpy(header.data() + 4, version.constData(), 4);
    putLe32(header, 8, qint32(n));
    putLe32(header, 12, 0);
    putLe32(header, 16, 20);
    QByteArray table(16 * n, '\0');
    QByteArray data;
    const qint64 dataStart = 20 + 16 * n;
    for (qint64 i = 0; i < n; ++i) {
        putLe32(table, i * 16, qint32(i));
        // Two resources put the data at 20 + 32 = 52; an empty resource has size 0 and shares its
        // offset with the next.
        putLe32(table, i * 16 + 4, qint32(dataStart + data.size()));
        putLe32(table, i * 16 + 8, qint32(resources.at(i).size()));
        putLe32(table, i * 16 + 12, 2017);
        data += resources.at(i);
    }
    return header + table + data;
}

} // namespace wg::test
