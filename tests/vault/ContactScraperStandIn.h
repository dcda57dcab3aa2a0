#pragma once

// The older vault site's administration area on 127.0.0.1: the two login
// forms (read from their multipart bodies, whatever the comma in the content
// type), the cookies "_Member" then "_Premium", the logout, and member-list
// pages served from a table the test fills.
#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

namespace wg::test {

struct Member {
    QByteArray id;
    QByteArray name;
    QByteArray mail;
};

// A member-list page: `pad` characters of navigation, then the member table.
inline QByteArray memberPage(const QList<Member>& members, int pad = 3600)
{
    QByteArray page = "<html><body><div>" + QByteArray(pad, ' ') + "</div>\n";
    page += "<table width=\"100%\" border=\"1\" cellpadding=\"0\" cellspacing=\"0\">\n";
    page += "<tr><td>Pick</td><td>Id</td><td>Name</td><td>Mail</td></tr>\n";
    for (const Member& m : members) {
        page += "<tr><td><input type=\"checkbox\"></td><td align=\"right\"> " + m.id + " </td><td><a href=\"index.php?act=sites&sid=80"
                "&mod=dynamicdb&view=User.Admin.Detail&id=" + m.id + "\"> " + m.name + " </a></td><td><a href=\"mailto: "
                + m.mail + "\">mail</a></td></tr>\n";
    }
    page += "</table></body></html>";
    return page;
}

// The fields of a multipart form body, in order.
inline QList<std::pair<QByteArray, QByteArray>> formFields(const LocalHttpServer::Request& request)
{
    QList<std::pair<QByteArray, QByteArray>> out;
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return out;
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed();
    qsizetype from = request.body.indexOf(boundary);
    while (from >= 0) {
        const qsizetype next = request.body.indexOf(boundary, from + boundary.size());
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(from + boundary.size(), next - from - boundary.size());
        const qsizetype nameAt = part.indexOf("name=\"");
        const qsizetype blank = part.indexOf("\r\n\r\n");
        if (nameAt >= 0 && blank >= 0) {
            const qsizetype nameEnd = part.indexOf('"', nameAt + 6);
            QByteArray value = part.mid(blank + 4);
            if (value.endsWith("\r\n"))
                value.chop(2);
            out.append({part.mid(nameAt + 6, nameEnd - nameAt - 6), value});
        }
        from = next;
    }
    return out;
}

class AdminStandIn {
public:
    AdminStandIn()
    {
        server.setHandler([this](const LocalHttpServer::Request& r) { return answer(r); });
    }
    [[nodiscard]] QString root() const { return server.url(QStringLiteral("/admin/")).toString(); }
    void setPage(const QByteArray& letter, int page, const QByteArray& body)
    {
        const QMutexLocker lock(&m_mutex);
        m_pages.insert(letter + '/' + QByteArray::number(page), body);
    }
    // Answers for one page, taken in turn before the table's.
    void queuePageAnswer(const QByteArray& letter, int page, const LocalHttpServer::Response& response)
    {
        const QMutexLocker lock(&m_mutex);
        m_queued[letter + '/' + QByteArray::number(page)].append(response);
    }
    // Member-list targets asked for, in order: "letter/page".
    [[nodiscard]] QList<QByteArray> pageRequests() const
    {
        QList<QByteArray> out;
        for (const LocalHttpServer::Request& r : server.requests()) {
            if (r.target.contains("User.Admin.list"))
                out.append(value(r.target, "letter=") + '/' + value(r.target, "Users_page="));
        }
        return out;
    }
    [[nodiscard]] QList<LocalHttpServer::Request> posts() const
    {
        QList<LocalHttpServer::Request> out;
        for (const LocalHttpServer::Request& r : server.requests()) {
            if (r.method == "POST")
                out.append(r);
        }
        return out;
    }
    [[nodiscard]] int logouts() const
    {
        int n = 0;
        for (const LocalHttpServer::Request& r : server.requests())
            n += r.target == "/admin/?logout" ? 1 : 0;
        return n;
    }

    LocalHttpServer server;

private:
    static QByteArray value(const QByteArray& target, const QByteArray& key)
    {
        const qsizetype at = target.indexOf(key);
        if (at < 0)
            return {};
        const qsizetype end = target.indexOf('&', at);
        return target.mid(at + key.size(), end < 0 ? -1 : end - at - key.size());
    }
    LocalHttpServer::Response answer(const LocalHttpServer::Request& r)
    {
        using Response = LocalHttpServer::Response;
        if (r.method == "POST" && r.target == "/admin/index.php?") {
            bool first = false;
            for (const auto& f : formFields(r))
                first = first || f.first == "login_user";
            return first ? Response().withHeader("Set-Cookie", "vlt_Member=m1; path=/").withBody("welcome")
                         : Response().withHeader("Set-Cookie", "vlt_Premium=p1; path=/").withBody("accepted");
        }
        if (r.target == "/admin/?logout")
            return Response().withBody("bye");
        if (r.target.contains("User.Admin.list")) {
            const QByteArray key = value(r.target, "letter=") + '/' + value(r.target, "Users_page=");
            const QMutexLocker lock(&m_mutex);
            QList<Response>& queue = m_queued[key];
            if (!queue.isEmpty())
                return queue.takeFirst();
            return Response().withBody(m_pages.value(key));
        }
        return Response().withStatus(404, "Not Found");
    }

    mutable QMutex m_mutex;
    QHash<QByteArray, QByteArray> m_pages;
    QHash<QByteArray, QList<LocalHttpServer::Response>> m_queued;
};

} // namespace wg::test
