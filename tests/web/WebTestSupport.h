#pragma once

#include "web/DNSModule.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace wg {

// A resolver that answers from a table (address literals answer themselves;
// a name not in it does not exist) and counts every question, installed for
// the lifetime of the object with an empty cache before and after, so no
// test asks a real name server. Answers given with `addOnce` come first, one
// per question, as a name server that fails once (the network not up yet).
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

    void add(const QString& host, const QString& address) { add(host, HostAnswer::of(address)); }
    void add(const QString& host, const HostAnswer& answer) { m_table.insert(host.toLower(), answer); }
    // Every address of the name (HostResolver::lookupEvery), IPv6 ones too;
    // its IPv4 question answers the first IPv4 one.
    void addEvery(const QString& host, const QStringList& addresses)
    {
        m_every.insert(host.toLower(), HostAnswer::ofEvery(addresses));
    }
    void addOnce(const QString& host, const HostAnswer& answer)
    {
        const std::lock_guard lock(m_mutex);
        m_once[host.toLower()].append(answer);
    }

    HostAnswer lookup(const QString& host) override
    {
        const std::lock_guard lock(m_mutex);
        ++questions;
        asked.append(host);
        if (QList<HostAnswer>& next = m_once[host.toLower()]; !next.isEmpty())
            return next.takeFirst();
        const QStringList parts = host.split(u'.');
        bool literal = parts.size() == 4;
        for (const QString& p : parts) {
            bool ok = false;
            p.toInt(&ok);
            literal = literal && ok;
        }
        if (literal)
            return HostAnswer::of(host);
        if (const auto every = m_every.constFind(host.toLower()); every != m_every.constEnd())
            return every->kind == HostAnswer::Kind::Address ? HostAnswer::of(every->address) : *every;
        return m_table.value(host.toLower());
    }

    HostAnswer lookupEvery(const QString& host) override
    {
        {
            const std::lock_guard lock(m_mutex);
            if (const auto every = m_every.constFind(host.toLower());
                every != m_every.constEnd() && m_once.value(host.toLower()).isEmpty()) {
                ++questions;
                asked.append(host);
                return *every;
            }
        }
        return HostResolver::lookupEvery(host);
    }

    int questions = 0;
    QStringList asked;

private:
    QHash<QString, HostAnswer> m_table;
    QHash<QString, HostAnswer> m_every;
    QHash<QString, QList<HostAnswer>> m_once;
    HostResolver* m_previous = nullptr;
    std::mutex m_mutex;
};

// A name server that does not answer until the test lets it: every question
// waits until `answer` (or the end of the object) and then gets that answer.
// Installed like FakeResolver.
class SilentResolver final : public HostResolver {
public:
    SilentResolver() : m_gate(std::make_shared<Gate>())
    {
        DNSModule::ResetDNSCache();
        m_previous = DNSModule::installedResolver();
        DNSModule::setResolver(this);
    }
    ~SilentResolver() override { letGo(); }
    SilentResolver(const SilentResolver&) = delete;
    SilentResolver& operator=(const SilentResolver&) = delete;

    // Lets every waiting and later question through with this answer (the
    // empty text: a name that does not exist).
    void answer(const QString& address) { answer(HostAnswer::of(address)); }
    void answer(const HostAnswer& given)
    {
        const std::lock_guard lock(m_gate->mutex);
        m_gate->open = true;
        m_gate->address = given;
        m_gate->opened.notify_all();
    }

    // How many questions it was asked, counted once every one of them has
    // returned: the gate opens (with an empty answer unless `answer` opened
    // it) and the resolver is let go, which waits for questions still running
    // on their threads; so the answer has reached every waiting lookup.
    [[nodiscard]] int questionsOnceEnded()
    {
        letGo();
        return questions.load();
    }

    HostAnswer lookup(const QString&) override
    {
        // The gate is shared, so a question still waiting when the object goes
        // touches nothing that went with it.
        const std::shared_ptr<Gate> gate = m_gate;
        ++questions;
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return gate->address;
    }

    std::atomic<int> questions = 0;

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        HostAnswer address;
    };
    void letGo()
    {
        if (!m_installed)
            return;
        m_installed = false;
        {
            // A gate the test opened keeps its answer for the questions still to wake.
            const std::lock_guard lock(m_gate->mutex);
            if (!m_gate->open) {
                m_gate->open = true;
                m_gate->address = HostAnswer();
                m_gate->opened.notify_all();
            }
        }
        DNSModule::setResolver(m_previous);
        DNSModule::ResetDNSCache();
    }

    std::shared_ptr<Gate> m_gate;
    HostResolver* m_previous = nullptr;
    bool m_installed = true;
};

} // namespace wg
