#include "web/PublicSuffix.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>

#include <libpsl.h>

#include <atomic>

namespace wg {

namespace {
// A list that does not know these is damaged (a cut or foreign data file
// loads without complaint), and with it a cookie for "co.uk" would go to
// every site under it. The star rule is left out: it makes any one label a
// suffix, whatever the list holds.
bool knowsCommonSuffixes(const psl_ctx_t* candidate)
{
    constexpr int kListed = PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE;
    for (const char* suffix : {"com", "co.uk", "github.io"}) {
        if (psl_is_public_suffix2(candidate, suffix, kListed) == 0)
            return false;
    }
    // Nor is a list that takes every name for a suffix.
    for (const char* site : {"example.com", "example.co.uk"}) {
        if (psl_is_public_suffix2(candidate, site, PSL_TYPE_ANY) != 0)
            return false;
    }
    return true;
}

// The newest list of `file` (none: the system's data file) and libpsl's
// built-in copy that knows the common suffixes; none when neither does.
const psl_ctx_t* chooseList(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    psl_ctx_t* latest = psl_latest(file.isEmpty() ? nullptr : path.constData());
    const psl_ctx_t* builtin = psl_builtin();
    if (latest && latest != builtin) {
        if (knowsCommonSuffixes(latest))
            return latest;
        psl_free(latest);
    }
    return builtin && knowsCommonSuffixes(builtin) ? builtin : nullptr;
}

// Never freed while in use: it serves every client until the end of the run.
std::atomic<const psl_ctx_t*>& current()
{
    static std::atomic<const psl_ctx_t*> loaded{chooseList(QString())};
    return loaded;
}

const psl_ctx_t* list()
{
    return current().load(std::memory_order_acquire);
}

bool isAddress(const QByteArray& name)
{
    return !QHostAddress(QString::fromLatin1(name)).isNull();
}

QByteArray lookupName(const QString& domain)
{
    QString name = domain.trimmed().toLower();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.toUtf8();
}
} // namespace

bool PublicSuffix::isPublicSuffix(const QString& domain)
{
    const QByteArray name = lookupName(domain);
    if (name.isEmpty())
        return true;
    if (isAddress(name))
        return false;
    // Without a list every name counts as one, so no cookie reaches past its host.
    const psl_ctx_t* suffixes = list();
    return !suffixes || psl_is_public_suffix2(suffixes, name.constData(), PSL_TYPE_ANY) != 0;
}

QString PublicSuffix::site(const QString& host)
{
    const QByteArray name = lookupName(host);
    if (name.isEmpty() || isAddress(name))
        return QString::fromUtf8(name);
    const psl_ctx_t* suffixes = list();
    const char* registrable = suffixes ? psl_registrable_domain(suffixes, name.constData()) : nullptr;
    return QString::fromUtf8(registrable ? registrable : name.constData());
}

void PublicSuffix::loadListForTesting(const QString& file)
{
    const psl_ctx_t* previous = current().exchange(chooseList(file), std::memory_order_acq_rel);
    if (previous && previous != psl_builtin())
        psl_free(const_cast<psl_ctx_t*>(previous));
}

} // namespace wg
