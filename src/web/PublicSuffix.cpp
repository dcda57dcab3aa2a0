#include "web/PublicSuffix.h"

#include <QByteArray>
#include <QHostAddress>

#include <libpsl.h>

namespace wg {

namespace {
// The newest list the system has; libpsl's built-in copy when the data file
// cannot be read. Never freed: it serves every client until the end of the run.
const psl_ctx_t* list()
{
    static const psl_ctx_t* const loaded = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return loaded;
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

} // namespace wg
