#pragma once

#include <QByteArray>

#include <array>
#include <initializer_list>

namespace wg::test {

// A POSIX access list as the kernel stores it in "system.posix_acl_access"
// and "system.posix_acl_default": version 2, then entries of tag,
// permissions and id (little-endian). Tags: 0x01 the owner, 0x02 a named
// user, 0x04 the owning group, 0x08 a named group, 0x10 the mask, 0x20 others.
inline QByteArray aclBytes(std::initializer_list<std::array<quint32, 3>> entries)
{
    QByteArray bytes;
    const auto put = [&bytes](quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

// rwx for the owner, the named user `user`, the mask; r-x for the group and others.
inline QByteArray aclGrantingWrite(quint32 user)
{
    return aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x02, 7, user}, {0x04, 5, 0xFFFFFFFF}, {0x10, 7, 0xFFFFFFFF},
                     {0x20, 5, 0xFFFFFFFF}});
}

} // namespace wg::test
