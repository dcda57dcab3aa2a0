/*
 * Keeps one fixed table of file types and answers questions about it: the shared entry for a kind,
 * the filter texts for Qt's file dialogs, and the type name that goes with a file's extension.
 * Accessors and lookups reach the table through table(), so whichever runs first builds it and no
 * start-up order is needed. Row order matters as well as content, because the name lookup stops at
 * the first row that matches.
 */
#include "documents/FileTypes.h"

#include "foundation/FileUtilities.h"

#include <array>

namespace wg {

QStringList FileType::extensionList() const
{
    // Skipping empty parts makes an empty Extensions give an empty list rather than one empty
    // item; dialogFilter relies on this to fall back to "(*)".
    return Extensions.split(u';', Qt::SkipEmptyParts);
}

QString FileType::dialogFilter() const
{
    const QString shown = Words.isEmpty() ? Name : Words;
    const QStringList extensions = extensionList();
    if (extensions.isEmpty())
        return shown + QStringLiteral(" (*)");
    QStringList patterns;
    for (const QString& extension : extensions) {
        // Lower-casing before the duplicate test folds the upper-case items away: "2da;3da;2DA"
        // gives "*.2da *.3da".
        const QString pattern = QStringLiteral("*.") + extension.toLower();
        if (!patterns.contains(pattern))
            patterns.append(pattern);
    }
    return shown + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString operator+(const FileType& a, const FileType& b)
{
    // Joins the type names, not their extensions or filter texts.
    return a.Name + u';' + b.Name;
}

namespace {
// These values index Table::rows, and their order is the order of entries(), All() and the search
// in typeNameOf. RowCount must stay last because it sizes the array. A new row also needs its own
// set() call below, or its texts all stay empty.
enum Row {
    Zip, Any, Folder, TwoDA, Txt, Excel, Update, NWScript, Tlk, Hak, Sql, Cfg, Ini, Erf, Pkx, Key, Bif, Prj, RowCount
};

struct Table {
    std::array<FileType, RowCount> rows;
    Table()
    {
        const auto set = [this](Row row, const char* name, const char* extensions, const char* type,
                                const char* creator, const char* words) {
            // The five texts fill FileType by position. All are QString, so reordering the
            // struct's fields would still compile and put the texts in the wrong ones.
            rows[row] = FileType{QString::fromLatin1(name), QString::fromLatin1(extensions),
                                 QString::fromLatin1(type), QString::fromLatin1(creator), QString::fromLatin1(words)};
        };
        set(Zip, "application/zip", "zip", "ZIP ", "ZIP ", "Zip archives");
        set(Any, "application/any", "", "????", "????", "All Files");
        set(Folder, "special/folder", "", "fold", "MACS", "Folders");
        set(TwoDA, "application/2da", "2da;3da;2DA", "2DA", "RUDE", "2DA tables");
        set(Txt, "document/txt", "txt", "", "", "Text files");
        set(Excel, "document/excel", "xlxx;xls", "XLS", "XCEL", "Excel workbooks");
        set(Update, "document/update", "upd", "UPDT", "RUDE", "Update scripts");
        set(NWScript, "NWScript", "nss", "NSS", "RUDE", "NWScript sources");
        set(Tlk, "document/tlk", "tlk;TLK", "TLK", "RUDE", "Talk tables");
        set(Hak, "document/hak", "hak;erf;mod;ERF;MOD;PWC;pwc;hak;HAK", "HAK", "RUDE", "Archives");
        set(Sql, "document/sql", "sql", "SQL", "RUDE", "SQL scripts");
        set(Cfg, "application/cfg", "cfg;CFG", "CFG", "RUDE", "Configuration files");
        set(Ini, "document/ini", "ini;INI", "INI", "RUDE", "INI files");
        set(Erf, "document/erf", "erf;mod;ERF;MOD;PWC;pwc;hak;HAK", "erf", "RUDE", "Archives");
        set(Pkx, "document/pkx", "pkx", "PKX", "PKXC", "Package manifests");
        set(Key, "document/key", "key", "KEY ", "PKXC", "KEY indexes");
        set(Bif, "document/bif", "bif", "BIF ", "PKXC", "BIF archives");
        set(Prj, "document/prj", "prj;xml;html;htm", "PRJ", "PKXC", "Vault projects");
    }
};

// Callers may keep references and pointers to the rows, since the static table is neither moved
// nor rebuilt.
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
    // The pointers refer to the shared rows, so the caller must not delete them.
    QList<const FileType*> all;
    for (const FileType& type : table().rows)
        all.append(&type);
    return all;
}

QString openDialogFilters()
{
    // Every kind File > Open opens (an ini file opens as text), the game's own first.
    static const Row opened[] = {TwoDA, Tlk, Erf, Key, Cfg, Ini, Update, NWScript, Pkx, Prj, Txt};
    // Gathers patterns across all the opened kinds, so an extension that two kinds share would
    // appear once in the combined filter. The Erf row's eight items add just four: *.erf, *.mod,
    // *.pwc and *.hak.
    QStringList all;
    QStringList filters;
    for (const Row row : opened) {
        const FileType& type = table().rows[row];
        for (const QString& extension : type.extensionList()) {
            const QString pattern = QStringLiteral("*.") + extension.toLower();
            if (!all.contains(pattern))
                all << pattern;
        }
        filters << type.dialogFilter();
    }
    // Goes in front only after the loop, when the combined list is complete.
    filters.prepend(QStringLiteral("Game files (") + all.join(u' ') + u')');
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
    // The first match wins: "erf" and "mod" are in both the Hak and Erf rows, and Hak comes
    // earlier, so "x.mod" gives "document/hak". Moving rows can change such answers. Rows without
    // extensions, such as Any and Folder, can't match.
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
