#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace wg {

// Makes this whole test process act as another user (effective user and
// group, and the further groups) until it goes, then gives root back. Only
// root may use it; the real and saved ids stay root's, so the way back is
// open. For tests that run code in-process as an unprivileged user (a group
// member saving another member's file).
class [[nodiscard]] ActingUser {
public:
    ActingUser(uid_t user, gid_t group, std::vector<gid_t> groups)
    {
        m_groups.resize(size_t(std::max(0, ::getgroups(0, nullptr))));
        m_groups.resize(size_t(std::max(0, ::getgroups(int(m_groups.size()), m_groups.data()))));
        m_ok = ::setgroups(groups.size(), groups.data()) == 0 && ::setegid(group) == 0 && ::seteuid(user) == 0;
    }
    ~ActingUser()
    {
        (void)::seteuid(0);
        (void)::setegid(0);
        (void)::setgroups(m_groups.size(), m_groups.data());
    }
    ActingUser(const ActingUser&) = delete;
    ActingUser& operator=(const ActingUser&) = delete;

    // Whether every id was taken.
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    std::vector<gid_t> m_groups;
    bool m_ok = false;
};

} // namespace wg
