#pragma once

#include "web/DNSModule.h"

#include <QHash>
#include <QString>

namespace wg {

// A resolver that answers from a table (address literals answer themselves)
// and counts every question, installed for the lifetime of the object with an
// empty cache before and after, so no test asks a real name server.
class FakeResolver final : public HostResolver {
public:
    FakeResolver()
    {
        DNSModule::ResetDNSCache();
        m_previous = DNSModule::installedResolver();
        DNSModule::setResolver(this);
    }
    ~FakeResolver() override
    {
        DNSModule::setResolver(m_previous);
        DNSModule::ResetDNSCache();
    }
    FakeResolver(const FakeResolver&) = delete;
    FakeResolver& operator=(const FakeResolver&) = delete;

    void add(const QString& host, const QString& address) { m_table.insert(host.toLower(), address); }

    QString lookup(const QString& host) override
    {
        ++questions;
        asked.append(host);
        const QStringList parts = host.split(u'.');
        bool literal = parts.size() == 4;
        for (const QString& p : parts) {
            bool ok = false;
            p.toInt(&ok);
            literal = literal && ok;
        }
        if (literal)
            return host;
        return m_table.value(host.toLower());
    }

    int questions = 0;
    QStringList asked;

private:
    QHash<QString, QString> m_table;
    HostResolver* m_previous = nullptr;
};

} // namespace wg
