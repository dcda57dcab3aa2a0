#pragma once

#include "platform/FolderItem.h"
#include "platform/MemoryBlock.h"

#include <QByteArrayView>
#include <QString>

namespace wg {

// Checksums the program records and shows for files and data: SHA-1, MD5,
// CRC-32 (the reflected 0xEDB88320 CRC of zlib and PNG) and Adler-32.
// Files are read in slices, so hashing a file of any size takes the same
// small amount of memory. Every function may run on any thread.
//
// Text forms: SHA-1 and MD5 as 40 and 32 upper-case hexadecimal digits;
// CRC-32 and Adler-32 computed in memory in upper-case hexadecimal without
// leading zeros ("0" for zero); CRC-32 as the file tool gives it, 8 digits.
namespace CryptoTesting {

// The 20-byte SHA-1 digest of the whole block.
[[nodiscard]] MemoryBlock SHAone(const MemoryBlock& block);
// The 20-byte SHA-1 digest of the file's content; an empty block for no item,
// a folder or a missing file. A file that can't be read raises IOException.
[[nodiscard]] MemoryBlock SHAone(const FolderItem& file);

// CRC-32 of the block's first `count` bytes, continued from `start` (0 to
// begin, or the result over the bytes before). A count past the block's end
// raises OutOfBoundsException.
[[nodiscard]] quint32 CRC32(quint32 start, const MemoryBlock& block, quint32 count);
[[nodiscard]] quint32 CRC32(const MemoryBlock& block);
// The same CRC-32 one bit at a time, without zlib or a table: the road for a
// system without zlib, kept so both roads can be checked against each other.
[[nodiscard]] quint32 crc32Bitwise(quint32 start, QByteArrayView bytes);

// Adler-32 of `count` bytes at `data`, continued from `start` (1 to begin,
// which is what no data gives: Adler32(0, nullptr, 0) == 1).
[[nodiscard]] quint32 Adler32(quint32 start, const void* data, quint32 count);
[[nodiscard]] quint32 Adler32(const MemoryBlock& block);

// Sets the four texts of a file's checksums. No item, a missing file or a
// folder leaves them unchanged, and so does an empty file. Up to 20000 bytes
// all four come from the file's content; above that SHA-1, MD5 and CRC-32 (8
// digits) are set and Adler-32 is emptied.
void ChecksumsCombined(const FolderItem& file, QString& sha1, QString& md5, QString& crc32, QString& adler32);

// The answers the shasum, md5 and crc32 tools give for a file, computed here:
// 40, 32 and 8 upper-case hexadecimal digits, or the empty text when the file
// can't be read (no item, missing, a folder, no permission).
[[nodiscard]] QString sha1command(const FolderItem& file);
[[nodiscard]] QString md5command(const FolderItem& file);
[[nodiscard]] QString crc32command(const FolderItem& file);

} // namespace CryptoTesting
} // namespace wg
