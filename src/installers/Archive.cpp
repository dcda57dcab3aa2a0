/*
 * Lists, extracts, updates and tests an archive by running 7za or unrar and reading back what the
 * tool prints. An operation builds an argument list for Execute, which leaves the output and exit
 * code in members that the next run overwrites. A listing goes on to a parser that fills m_items
 * in listing order, and buildTree then links those same entries into the tree under m_children.
 * Extraction can tie entries to files only once a listing has filled m_items, so a caller that
 * needs the ties must list first.
 */
#include "installers/Archive.h"

#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "games/NeverwinterFunctions.h"
#include "platform/EventYield.h"
#include "platform/ProcessRunner.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"

#include <QDir>
#include <QRegularExpression>

namespace wg {

namespace {

// A path as a shell would need it written, for the readable command line.
QString shellPath(const QString& path)
{
    // A space, a quote or a non-ASCII letter fails this pattern, and so does an empty path, which
    // then shows up as '' instead of vanishing from the line.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's.zip becomes 'it'\''s.zip'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// True for a path inside an archive that would land outside the target folder.
bool escapes(const QString& entryPath)
{
    if (entryPath.startsWith(u'/') || entryPath.startsWith(u'\\'))
        return true;
    // Whole parts are compared, so any ".." part is enough ("a/../b" is refused), while dots
    // within a name, as in "a..b/c", pass.
    const QStringList parts = entryPath.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return parts.contains(QStringLiteral(".."));
}

// 7za's arguments: the command, its switches, then "-spd" (names are names,
// not wildcards: "a*.zip" is that one archive, never every "a….zip" beside
// it) and "--" (nothing after it is a switch, so a name beginning with "-"
// stays a name), then the archive and the files.
QStringList sevenZipArguments(const QString& command, const QStringList& switches, const QString& archive,
                              const QStringList& files = {})
{
    return QStringList{command} + switches + QStringList{QStringLiteral("-spd"), QStringLiteral("--"), archive} +
           files;
}

} // namespace

// Execute also passes unrar's exit codes and its own -1 for a process that did not start; a code
// without a case here, such as -1, gives "Unknown Error".
QString Archive::ErrorCodeDesc7za(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("No error");
    case 1:
        return QStringLiteral("Warning (Non fatal error(s)). For example, one or more files were locked by some "
                              "other application, so they were not compressed.");
    case 2:
        return QStringLiteral("Fatal error");
    case 7:
        return QStringLiteral("Command line error");
    case 8:
        return QStringLiteral("Not enough memory for operation");
    case 255:
        return QStringLiteral("User stopped the process");
    default:
        return QStringLiteral("Unknown Error");
    }
}

// A null item means the tool cannot be run, whether the folder or the tool itself is absent;
// Execute turns that into false.
FolderItem Archive::toolFile(const QString& name)
{
    const FolderItem tools = NeverwinterFunctions::GetWyrmgateToolsDir(false);
    if (tools.isNull() || !tools.Exists())
        return {};
    const FolderItem tool = tools.Child(name);
    return tool.Exists() ? tool : FolderItem();
}

// Goes by the extension alone, never the contents, so "A.RAR" is handled by unrar and a RAR
// archive named "a.zip" by 7za.
bool Archive::isRar() const
{
    return FileUtilities::Extension(*this).compare(u"rar", Qt::CaseInsensitive) == 0;
}

// False means only that the tool was not found. A process that failed to start or ended with an
// error still returns true, so success has to be read from m_errorCode.
bool Archive::Execute(const QString& tool, const QString& app, const QStringList& arguments, const QString& textLine)
{
    m_app = app;
    const FolderItem program = toolFile(tool);
    if (program.isNull())
        return false;
    ProcessRequest request;
    request.program = program.path();
    request.arguments = arguments;
    if (!m_baseFolder.isNull() && m_baseFolder.Exists())
        request.workingDirectory = m_baseFolder.path();
    m_errorCode = 0;
    m_errorDescription.clear();
    m_commandLine = shellPath(program.path()) + u' ' + textLine;
    const ProcessResult result = Services::processes().run(request);
    m_result = QString::fromUtf8(result.standardOutput);
    // The exit code means nothing if the process never started; -1 keeps that case from looking
    // like 0, success.
    m_errorCode = result.started ? result.exitCode : -1;
    m_errorDescription = ErrorCodeDesc7za(m_errorCode);
    return true;
}

void Archive::ListContents()
{
    if (isRar())
        ListRar();
    else
        List7za();
}

// "-slt" makes 7za print one "key = value" line per property, the form parse7zaListing reads; the
// plain table would yield no entries.
void Archive::List7za()
{
    (void)Execute(QStringLiteral("7za"), QStringLiteral("7za"), sevenZipArguments(QStringLiteral("l"), {QStringLiteral("-slt")}, path()),
                  QStringLiteral("l ") + shellPath(path()) + QStringLiteral(" -slt "));
    parse7zaListing(m_result);
}

// "vt" prints a block of lines per entry, and parseRarListing relies on that block being three
// lines long.
void Archive::ListRar()
{
    (void)Execute(QStringLiteral("unrar"), QStringLiteral("UnRar"), {QStringLiteral("vt"), path()},
                  QStringLiteral("vt  ") + shellPath(path()) + u' ');
    parseRarListing(m_result);
}

// Drops the previous listing before looking at the new output, so output too short to parse leaves
// an empty listing rather than old entries.
QStringList Archive::normalisedLines(bool& enough)
{
    m_items.emplace();
    QString text = m_result;
    // The pair must go first. Replacing lone "\r" first would turn "\r\n" into two newlines, and
    // the extra blank line would end a 7za entry after its first property.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    m_result = text;
    const QStringList lines = text.split(u'\n');
    // The parsers skip the first and last line, so at least three are needed for one to remain.
    enough = lines.size() > 2;
    return lines;
}

void Archive::parse7zaListing(const QString& output)
{
    // When called from List7za, output is a reference to m_result itself, which normalisedLines
    // rewrites; use the returned lines from there on, not output.
    m_result = output;
    bool enough = false;
    const QStringList lines = normalisedLines(enough);
    if (!enough)
        return;
    int section = 0;
    std::shared_ptr<ArchiveItem> current;
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QString& line = lines.at(i);
        // A blank line completes an entry. The last entry counts on one too: "Block = 0\n\n"
        // splits into the property, a blank line that stores the entry, and the final empty piece
        // the loop skips.
        if (line.isEmpty()) {
            if (current) {
                m_items->insert(current->Path(), current);
                current.reset();
            }
        } else if (line == u"--") {
            section = 1;
        } else if (line == u"----------") {
            // Entries start below this rule. The properties above it describe the archive itself,
            // and reading its "Path" would add the archive as an entry of its own.
            section = 2;
        } else if (section == 2) {
            // Only the first " = " separates, so "Path = a = b.txt" gives the key "Path" and the
            // value "a = b.txt".
            const qsizetype at = line.indexOf(QStringLiteral(" = "));
            const QString key = at < 0 ? line : line.left(at);
            const QString value = at < 0 ? QString() : line.mid(at + 3);
            if (!key.isEmpty() && !value.isEmpty()) {
                if (!current)
                    current = std::make_shared<ArchiveItem>(this);
                const QString k = key.toLower();
                if (k == u"path")
                    current->Path(value);
                else if (k == u"size")
                    current->Size(value);
                else if (k == u"packed size")
                    current->PackedSize(value);
                else if (k == u"modified")
                    current->Modifed(value);
                else if (k == u"attributes")
                    current->setAttributes(value);
                else if (k == u"crc")
                    current->CRC(value);
                else if (k == u"encrypted")
                    current->Encrypted(value);
                else if (k == u"method")
                    current->Method(value);
                else if (k == u"block")
                    current->Block(value);
            }
        }
        EventYield::yieldNow();
    }
    buildTree();
}

void Archive::parseRarListing(const QString& output)
{
    m_result = output;
    bool enough = false;
    const QStringList lines = normalisedLines(enough);
    if (!enough)
        return;
    // 0 waits for the opening rule, 1 expects a name or the closing rule, 2 reads the figures, 3
    // drops the third line and stores the entry. 4 has no branch, so the totals after the closing
    // rule are ignored.
    int state = 0;
    std::shared_ptr<ArchiveItem> current;
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QString& line = lines.at(i);
        if (state == 0) {
            if (line.startsWith(QStringLiteral("--")))
                state = 1;
        } else if (state == 1) {
            if (line.startsWith(QStringLiteral("--"))) {
                state = 4;
            } else {
                state = 2;
                if (!current)
                    current = std::make_shared<ArchiveItem>(this);
                current->Path(line.trimmed());
            }
        } else if (state == 2) {
            state = 3;
            QString compact = line.trimmed();
            // Columns are padded with spaces, and each leftover space would shift the field
            // numbers below. A run of 20 shrinks to 8, 4, 2 and then 1; runs of up to 46 end as a
            // single space.
            compact.replace(QStringLiteral("   "), QStringLiteral(" "));
            for (int round = 0; round < 4; ++round)
                compact.replace(QStringLiteral("  "), QStringLiteral(" "));
            const QStringList fields = compact.split(u' ');
            // Counts from 1 and gives an empty string past the end, so a short line cannot cause
            // an out-of-range read. Field 3 is not used.
            auto field = [&](int n) { return fields.value(n - 1); };
            current->Size(field(1));
            current->PackedSize(field(2));
            current->CRC(field(7));
            current->Modifed(KestinUtilities::DateFromDosDateString(field(4), field(5)));
            current->Method(field(8));
            current->setAttributes(field(6));
        } else if (state == 3) {
            state = 1;
            m_items->insert(current->Path(), current);
            current.reset();
        }
        EventYield::yieldNow();
    }
    buildTree();
}

// Runs after the whole listing is in m_items, so a folder may be listed after its contents.
// "docs/a/b.txt" is hung under the entry "docs/a"; if no such entry was listed, it stays in
// m_items but is not in the tree.
void Archive::buildTree()
{
    m_children.emplace();
    for (qsizetype i = 0; i < m_items->size(); ++i) {
        const std::shared_ptr<ArchiveItem> entry = m_items->valueAt(i);
        const QString entryPath = entry->Path();
        const qsizetype slash = entryPath.lastIndexOf(u'/');
        const QString parentPath = slash < 0 ? QString() : entryPath.left(slash);
        if (parentPath.isEmpty())
            m_children->insert(entry->Name(), entry);
        else if (const auto parent = m_items->value(parentPath))
            parent->appendChild(entry);
        EventYield::yieldNow();
    }
}

void Archive::Extract(const FolderItem& folder)
{
    if (isRar())
        ExtractRarToFolder(folder);
    else
        Extract7zaToFolder(folder);
}

bool Archive::Extract(const FolderItem& folder, const QString& /*name*/)
{
    Extract(folder);
    return true;
}

bool Archive::Extract(const FolderItem& folder, const std::shared_ptr<ArchiveItem>& /*entry*/)
{
    Extract(folder);
    return true;
}

// With a null folder no "-o" is passed, so 7za unpacks into its working directory and no entries
// are tied.
void Archive::Extract7zaToFolder(const FolderItem& folder)
{
    QStringList switches{QStringLiteral("-y")};
    QString text = QStringLiteral("x ") + shellPath(path()) + QStringLiteral("  -y");
    if (!folder.isNull()) {
        const QString f = FileUtilities::PosixPath(folder);
        // Switch and path form one argument, and the path goes in unquoted: with no shell to strip
        // them, quotes would become part of the folder name. Only the readable text gets them.
        switches << QStringLiteral("-o") + f;
        text += QStringLiteral(" -o") + KestinUtilities::QuotateIfSpacedPath(f);
    }
    (void)Execute(QStringLiteral("7za"), QStringLiteral("7za"), sevenZipArguments(QStringLiteral("x"), switches, path()),
                  text + u' ');
    if (!folder.isNull() && m_items)
        tieExtracted(folder);
}

// Unlike the 7za path, this needs a folder, and returns without running unrar if it is null or
// cannot be created.
void Archive::ExtractRarToFolder(const FolderItem& folder)
{
    if (folder.isNull())
        return;
    if (!folder.Exists())
        (void)folder.CreateAsFolder();
    if (!folder.Exists())
        return;
    // The slash added to this path below marks it for unrar as the destination; without it the
    // name would be taken as a file to extract from the archive.
    const QString f = FileUtilities::PosixPath(folder);
    (void)Execute(QStringLiteral("unrar"), QStringLiteral("UnRar"),
                  {QStringLiteral("x"), QStringLiteral("-y"), path(), f + u'/'},
                  QStringLiteral("x  -y ") + shellPath(path()) + QStringLiteral("  ") +
                      KestinUtilities::QuotateIfSpacedPath(f));
    if (m_items)
        tieExtracted(folder);
}

// Looks for each entry where the tool would have put it: "docs/a.txt" extracted to "/t" is sought
// at "/t/docs/a.txt". An entry with no file there is left as it was.
void Archive::tieExtracted(const FolderItem& folder)
{
    const QString base = FileUtilities::PosixPath(folder);
    for (qsizetype i = 0; i < m_items->size(); ++i) {
        const std::shared_ptr<ArchiveItem> entry = m_items->valueAt(i);
        if (!escapes(entry->Path())) {
            const FolderItem file = FileUtilities::ResolveNativePath(base + u'/' + entry->Path());
            if (!file.isNull() && file.Exists())
                entry->ExtractedFolderItem(file);
        }
        EventYield::yieldNow();
    }
}

// There is no RAR branch because unrar can only read archives.
void Archive::Update(const FolderItem& file) { Update7za(file); }

bool Archive::Test()
{
    if (!Exists())
        return false;
    const bool ran = isRar() ? Execute(QStringLiteral("unrar"), QStringLiteral("UnRar"), {QStringLiteral("t"), path()},
                                       QStringLiteral("t ") + shellPath(path()) + u' ')
                             : Execute(QStringLiteral("7za"), QStringLiteral("7za"), sevenZipArguments(QStringLiteral("t"), {}, path()),
                                       QStringLiteral("t ") + shellPath(path()) + u' ');
    // ran comes first because a tool that was not found leaves m_errorCode from an earlier run.
    // Warnings, code 1, also count as failure.
    return ran && m_errorCode == 0;
}

void Archive::Update7za(const FolderItem& file)
{
    QStringList files;
    QString text = QStringLiteral("u ") + shellPath(path()) + QStringLiteral("  -y");
    if (!file.isNull()) {
        const QString p = FileUtilities::PosixPath(file);
        files << p;
        text += u' ' + KestinUtilities::QuotateIfSpacedPath(p);
    }
    (void)Execute(QStringLiteral("7za"), QStringLiteral("7za"),
                  sevenZipArguments(QStringLiteral("u"), {QStringLiteral("-y")}, path(), files), text + u' ');
}

void Archive::Add(const FolderItem& /*file*/) {}

void Archive::SetArchiveType() {}

// Null before any listing; after one, an index outside 0 to Count() - 1 throws
// OutOfBoundsException.
std::shared_ptr<ArchiveItem> Archive::Items(int index) const
{
    return m_items ? m_items->valueAt(index) : std::shared_ptr<ArchiveItem>();
}

std::shared_ptr<ArchiveItem> Archive::Children(int index) const
{
    return m_children ? m_children->valueAt(index) : std::shared_ptr<ArchiveItem>();
}

// An unknown name gives null, where a bad index would throw.
std::shared_ptr<ArchiveItem> Archive::Children(const QString& name) const
{
    return m_children ? m_children->value(name) : std::shared_ptr<ArchiveItem>();
}

} // namespace wg
