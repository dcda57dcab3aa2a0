#include "preferences/App.h"

#include "preferences/KestinPreferences.h"
#include "platform/SpecialFolders.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

namespace wg {

namespace {
std::atomic<KestinPreferences*> g_installed{nullptr};

QMutex g_lazyMutex;
// Every lazily made store is kept to the end, so references stay valid after
// a re-rooted test made a newer one.
std::vector<std::unique_ptr<KestinPreferences>> g_lazyStores;
QString g_lazyFolder; ///< the Preferences folder the newest lazy store reads
} // namespace

namespace App {

KestinPreferences& kestinPreferences()
{
    if (KestinPreferences* store = g_installed.load())
        return *store;
    const QMutexLocker lock(&g_lazyMutex);
    const QString folder = SpecialFolders::Preferences();
    if (g_lazyStores.empty() || folder != g_lazyFolder) {
        g_lazyStores.push_back(std::make_unique<KestinPreferences>());
        g_lazyFolder = folder;
    }
    return *g_lazyStores.back();
}

void setKestinPreferences(KestinPreferences* store)
{
    g_installed = store;
}

KestinPreferences* installedKestinPreferences()
{
    return g_installed.load();
}

} // namespace App
} // namespace wg
