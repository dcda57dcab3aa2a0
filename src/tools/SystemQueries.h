#pragma once

#include <QList>
#include <QString>

namespace wg {

// What the system report and the build window ask of the machine, in one
// replaceable object so tests can give a machine of their own. The real one
// asks the system queries of the foundation and web libraries.
class SystemQueries {
public:
    struct Volume {
        QString name;          ///< as the system names it
        QString path;          ///< where it is mounted
        bool isFolder = true;  ///< a volume that is no folder gives no report line
        double totalBytes = 0;
        double freeBytes = 0;
    };

    virtual ~SystemQueries() = default;
    [[nodiscard]] virtual qint32 numberProcessors();
    [[nodiscard]] virtual QString cpuType();
    [[nodiscard]] virtual QString osVersion();
    [[nodiscard]] virtual bool is64Bit();
    [[nodiscard]] virtual QString publicIP();
    [[nodiscard]] virtual QString localIP();
    [[nodiscard]] virtual quint64 nonKernelMemory();
    [[nodiscard]] virtual quint64 physicalRamSize();
    // The mounted volumes, pseudo file systems (proc, sysfs, tmpfs...) left out.
    [[nodiscard]] virtual QList<Volume> volumes();

    // The installed object; the real one when none is installed.
    static SystemQueries& current();
    // nullptr puts the real one back. Not owned.
    static void install(SystemQueries* queries);
};

class [[nodiscard]] ScopedSystemQueries {
public:
    explicit ScopedSystemQueries(SystemQueries* queries) { SystemQueries::install(queries); }
    ~ScopedSystemQueries() { SystemQueries::install(nullptr); }
    ScopedSystemQueries(const ScopedSystemQueries&) = delete;
    ScopedSystemQueries& operator=(const ScopedSystemQueries&) = delete;
};

} // namespace wg
