#include "documents/FileTypes.h"

#include "foundation/FileUtilities.h"

#include <array>

namespace wg {

QStringList FileType::extensionList() const
{
    return Extensions.split(u';', Qt::SkipEmptyParts);
}

QString FileType::dialogFilter() const
{
    const QStringList extensions = extensionList();
    if (extensions.isEmpty())
        return Name + QStringLiteral(" (*)");
    QStringList patterns;
    for (const QString& extension : extensions) {
        const QString pattern = QStringLiteral("*.") + extension;
        if (!patterns.contains(pattern))
            patterns.append(pattern);
    }
    return Name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString operator+(const FileType& a, const FileType& b)
{
    return a.Name + u';' + b.Name;
}

namespace {
enum Row {
    Zip, Any, Folder, TwoDA, Txt, Excel, Update, NWScript, Tlk, Hak, Sql, Cfg, Ini, Erf, Pkx, Key, Bif, Prj, RowCount
};

struct Table {
    std::array<FileType, RowCount> rows;
    Table()
    {
        const auto set = [this](Row row, const char* name, const char* extensions, const char* type,
                                const char* creator) {
            rows[row] = FileType{QString::fromLatin1(name), QString::fromLatin1(extensions),
                                 QString::fromLatin1(type), QString::fromLatin1(creator)};
        };
        set(Zip, "application/zip", "zip", "ZIP ", "ZIP ");
        set(Any, "application/any", "", "????", "????");
        set(Folder, "special/folder", "", "fold", "MACS");
        set(TwoDA, "application/2da", "2da;3da;2DA", "2DA", "RUDE");
        set(Txt, "document/txt", "txt", "", "");
        set(Excel, "document/excel", "xlxx;xls", "XLS", "XCEL");
        set(Update, "document/update", "upd", "UPDT", "RUDE");
        set(NWScript, "NWScript", "nss", "NSS", "RUDE");
        set(Tlk, "document/tlk", "tlk;TLK", "TLK", "RUDE");
        set(Hak, "document/hak", "hak;erf;mod;ERF;MOD;PWC;pwc;hak;HAK", "HAK", "RUDE");
        set(Sql, "document/sql", "sql", "SQL", "RUDE");
        set(Cfg, "application/cfg", "cfg;CFG", "CFG", "RUDE");
        set(Ini, "document/ini", "ini;INI", "INI", "RUDE");
        set(Erf, "document/erf", "erf;mod;ERF;MOD;PWC;pwc;hak;HAK", "erf", "RUDE");
        set(Pkx, "document/pkx", "pkx", "PKX", "PKXC");
        set(Key, "document/key", "key", "KEY ", "PKXC");
        set(Bif, "document/bif", "bif", "BIF ", "PKXC");
        set(Prj, "document/prj", "prj;xml;html;htm", "PRJ", "PKXC");
    }
};

const Table& table()
{
    static const Table built;  // built on first use, never changed
    return built;
}
} // namespace

namespace FileTypes {
void _Initialize() { (void)table(); }

const FileType& ApplicationAny() { return table().rows[Any]; }
const FileType& Application2da() { return table().rows[TwoDA]; }
const FileType& DocumentTxt() { return table().rows[Txt]; }
const FileType& DocumentUpdate() { return table().rows[Update]; }
const FileType& DocumentNWScript() { return table().rows[NWScript]; }
const FileType& DocumentTlk() { return table().rows[Tlk]; }
const FileType& DocumentHak() { return table().rows[Hak]; }
const FileType& DocumentSql() { return table().rows[Sql]; }
const FileType& ApplicationCfg() { return table().rows[Cfg]; }
const FileType& DocumentIni() { return table().rows[Ini]; }
const FileType& DocumentErf() { return table().rows[Erf]; }
const FileType& DocumentPkx() { return table().rows[Pkx]; }
const FileType& DocumentKey() { return table().rows[Key]; }
const FileType& DocumentPrj() { return table().rows[Prj]; }

QList<const FileType*> entries()
{
    QList<const FileType*> all;
    for (const FileType& type : table().rows)
        all.append(&type);
    return all;
}

QString openDialogFilters()
{
    QStringList filters;
    for (const Row row : {TwoDA, Update, Cfg, Tlk, Erf, Key, NWScript, Pkx, Prj, Txt})
        filters << table().rows[row].dialogFilter();
    filters << QStringLiteral("All Files (*)");
    return filters.join(QStringLiteral(";;"));
}

QString All()
{
    QString all;
    for (const FileType& type : table().rows)
        all += type.Name + u';';
    return all;
}

QString typeNameOf(const QString& fileName)
{
    const QString extension = FileUtilities::Extension(fileName);
    if (extension.isEmpty())
        return {};
    for (const FileType& type : table().rows) {
        for (const QString& item : type.extensionList()) {
            if (item.compare(extension, Qt::CaseInsensitive) == 0)
                return type.Name;
        }
    }
    return {};
}
} // namespace FileTypes

} // namespace wg
