/*
 * Turns files, folders and archives into manifest lines for the text field. A drop or AddFile
 * starts with an empty m_walked and a local text, and addFileTo sorts each item: folders are
 * entered, archives are unpacked by addArchiveTo, and other files get their lines. Unpacked files
 * come back to addFileTo through addUnpackedTo, so archives within archives are followed too.
 * Failures travel up as exceptions, past guards that delete temporary folders and clear the shared
 * state, before the field has been touched.
 */
#include "editors/WindDocPKX.h"

#include "ui_WindDocPKX.h"

#include "foundation_gui/FileDropWell.h"

#include "installers/Archive.h"
#include "foundation/FileUtilities.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/SpellCheckHighlighter.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/MenuDispatch.h"
#include "formats/PKXFileItem.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

namespace wg {

namespace {

const QString kSeparator = QStringLiteral("--------------");
const QString kFrame = QStringLiteral("*##############*");

bool isArchiveType(const QString& type)
{
    // The comparison is exact: ZIP, or .zip with its dot, would not match, so the type must arrive
    // in lower case without one.
    return type == u"rar" || type == u"7z" || type == u"zip";
}

// An entry name that would land outside the folder it is unpacked into.
bool leavesItsFolder(const QString& entryPath)
{
    // Catches absolute paths of both styles, and drive names even without a slash after them, such
    // as C:a.txt.
    if (entryPath.startsWith(u'/') || entryPath.startsWith(u'\\') ||
        QRegularExpression(QStringLiteral("^[A-Za-z]:")).match(entryPath).hasMatch())
        return true;
    // Whole path parts are compared, split at either slash. Thus a/../b is refused although it
    // would end up inside, while a..b/c passes.
    return entryPath.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains(QStringLiteral(".."));
}

// Follows the user's locale and drops the time of day, so the same file can give different text on
// another machine.
QString shortDate(const QDateTime& date) { return QLocale().toString(date.date(), QLocale::ShortFormat); }

bool isLink(const FolderItem& item) { return QFileInfo(item.NativePath()).isSymLink(); }

} // namespace

WindDocPKX::WindDocPKX(QWidget* parent) : TextDocumentWindow(parent), ui(std::make_unique<Ui::WindDocPKX>())
{
    ui->setupUi(this);
    ControlAnchor::anchor(ui->FldText, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    setTextField(ui->FldText);
    enableSpellChecking(ui->FldText);
    ImageWell1_Open();
    connectHandlers();
}

WindDocPKX::~WindDocPKX() = default;

QPlainTextEdit* WindDocPKX::FldText() const { return ui->FldText; }
QLabel* WindDocPKX::Label1() const { return ui->Label1; }
QLabel* WindDocPKX::ImageWell1() const { return ui->ImageWell1; }

void WindDocPKX::connectHandlers()
{
    connectHandler(ui->FldText, &QPlainTextEdit::textChanged, this, &WindDocPKX::FldText_TextChange);
    MenuDispatch::bind(this, QStringLiteral("EditFind"), [this] { _EditFind_Action(); });
    MenuDispatch::bind(this, QStringLiteral("EditFindAgain"), [this] { _EditFindAgain_Action(); });
}

void WindDocPKX::ImageWell1_Open()
{
    // Files of every type are taken.
    FileDropWell::install(ui->ImageWell1,
                          [this](const QMimeData& data) { runHandlerOf(this, [&] { ImageWell1_DropObject(data); }); });
}

void WindDocPKX::ImageWell1_DropObject(const QMimeData& data)
{
    QList<FolderItem> dropped;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            dropped.append(FolderItem(url.toLocalFile()));
    }
    // A drop arriving while an earlier one is still being read is passed over.
    if (dropped.isEmpty() || m_dropping)
        return;
    // The yields below run the event loop, so another drop can arrive before this one ends. The
    // guard lowers the flag on every exit, the failure return included.
    m_dropping = true;
    const auto done = qScopeGuard([this] { m_dropping = false; });
    // The lines are gathered first and shown at the end, so a drop that fails
    // part-way leaves the text as it was instead of a manifest that only
    // looks complete.
    QString text;
    // Starts afresh, since a folder left over from an earlier drop would be taken as walked and
    // give no lines.
    m_walked.clear();
    const auto forget = qScopeGuard([this] { m_walked.clear(); });
    try {
        for (const FolderItem& item : std::as_const(dropped)) {
            if (item.Exists() && item.Directory()) {
                // The dropped folder's own name is in no line.
                m_walked.insert(QFileInfo(item.NativePath()).canonicalFilePath());
                // The children start with an empty folder text: for a dropped folder Mod, the file
                // Mod/a/b.txt is listed under a/. An archive directly inside therefore also counts
                // as top level and gets a package header.
                for (const FolderItem& child : item.Items()) {
                    addFileTo(text, child, QString());
                    EventYield::yieldNow();
                }
            } else {
                addFileTo(text, item, QString());
            }
            EventYield::yieldNow();
        }
    } catch (const RuntimeException& e) {
        Services::dialogs().failureBox(e.Message);
        return;
    }
    EditorText::setPlainText(*ui->FldText, text);
    if (!text.isEmpty())
        SetDocumentEdited(true);
}

// Builds its lines apart and adds them to the present text, where a drop replaces it. An exception
// from reading is not caught here and passes to the caller, with the field unchanged. It clears
// m_walked, so it must not run in the middle of a drop.
void WindDocPKX::AddFile(const FolderItem& item, const QString& folder)
{
    QString text;
    m_walked.clear();
    const auto forget = qScopeGuard([this] { m_walked.clear(); });
    addFileTo(text, item, folder);
    if (text.isEmpty())
        return;
    EditorText::setPlainText(*ui->FldText, EditorText::of(*ui->FldText) + text);
    SetDocumentEdited(true);
}

void WindDocPKX::appendLine(QString& out, const QString& line)
{
    out += line;
    out += u'\n';
}

void WindDocPKX::addFileTo(QString& out, const FolderItem& item, const QString& folder)
{
    if (item.isNull() || !item.Exists())
        return;
    if (item.Directory()) {
        // A folder reached again through a link is walked once, so link loops end.
        const QString real = QFileInfo(item.NativePath()).canonicalFilePath();
        if (m_walked.contains(real))
            return;
        // Entered before the children are read, so a link further down that leads back here is
        // recognised.
        m_walked.insert(real);
        // Ends in a slash so names can be joined directly: a/ and b give a/b/.
        const QString inner = folder + item.Name() + u'/';
        for (const FolderItem& child : item.Items()) {
            addFileTo(out, child, inner);
            EventYield::yieldNow();
        }
        return;
    }
    // An archive gets no INSTALLPATH line of its own; the files inside it get theirs instead.
    if (isArchiveType(FileUtilities::Extension(item.Name()))) {
        addArchiveTo(out, item, folder);
        return;
    }
    appendLine(out, kSeparator);
    out += AppendFileInformation(item, folder);
    appendLine(out, QStringLiteral("INSTALLPATH: ") +
                        NeverwinterFunctions::getTargetedInstallFolder(
                            item, NeverwinterFunctions::GetSelectedNWNGameVersion()));
}

void WindDocPKX::addArchiveTo(QString& out, const FolderItem& archiveFile, QString folder)
{
    const QString name = archiveFile.Name();
    // An archive in a folder is treated as one more folder level: Mod/ and pack.zip give
    // Mod/pack.zip/. At top level the header is written and the folder becomes a slash, which is
    // not empty, so an archive nested in it takes the first branch and gets /inner.zip/ without a
    // second header.
    if (!folder.isEmpty()) {
        folder = folder + name + u'/';
    } else {
        appendLine(out, kFrame);
        appendLine(out, QStringLiteral("PACKAGENAME: "));
        appendLine(out, QStringLiteral("DESCRIPTIVENAME: "));
        appendLine(out, QStringLiteral("VERSION: "));
        appendLine(out, QStringLiteral("AUTHOR: "));
        appendLine(out, QStringLiteral("GAME: ") + NeverwinterFunctions::GetSelectedNWNGameVersion());
        out += AppendFileInformation(archiveFile, QString());
        appendLine(out, QStringLiteral("DESCRIPTION: "));
        appendLine(out, kSeparator);
        folder = QStringLiteral("/");
    }
    Archive archive(archiveFile);
    if (!archive.Exists())
        return;
    archive.ListContents();
    const auto unreadable = [&name](const QString& why) {
        return RuntimeException(QStringLiteral("The archive \"%1\" can't be read: %2").arg(name, why));
    };
    // Tested before the error code, so a missing tool gets its own message rather than the general
    // one.
    if (archive.commandLine().isEmpty())
        throw unreadable(QStringLiteral("the tool \"%1\" is not in the Tools folder.").arg(archive.sApp()));
    // 1 is the tool's warning; from 2 on it could not read the archive.
    if (archive.iErrorCode() >= 2 || archive.iErrorCode() < 0)
        throw unreadable(archive.sErrorDescription() + u'.');
    // The whole listing is checked before Extract, so one bad entry stops the archive before
    // anything is written to disk.
    for (int i = 0; i < archive.Count(); ++i) {
        const std::shared_ptr<ArchiveItem> entry = archive.Items(i);
        if (entry && leavesItsFolder(entry->Path()))
            throw RuntimeException(
                QStringLiteral("The archive \"%1\" holds an entry outside its own folder: \"%2\". Nothing was unpacked.")
                    .arg(name, entry->Path()));
    }
    // A private folder (owner-only) under the program's temporary folder: the
    // user's folders beside the archive are never touched.
    QTemporaryDir unpacked(SpecialFolders::Temporary() + QStringLiteral("pkx-XXXXXX"));
    if (!unpacked.isValid())
        throw RuntimeException(QStringLiteral("No temporary folder could be made to unpack \"%1\".").arg(name));
    // The folder's own removal is switched off in favour of the guard below, whose deletion
    // doesn't follow links.
    unpacked.setAutoRemove(false);
    const FolderItem target(unpacked.path() + u'/');
    // Deleted also when reading an entry fails; links inside are not followed.
    const auto remove = qScopeGuard([&target] { FileUtilities::DeleteFolderOrFile(target); });
    archive.Extract(target);
    // 1 is the tool's warning; from 2 on it could not read the archive.
    if (archive.iErrorCode() >= 2 || archive.iErrorCode() < 0)
        throw unreadable(archive.sErrorDescription() + u'.');
    for (const FolderItem& entry : target.Items()) {
        // Links unpacked from an archive could point anywhere on this machine.
        if (!isLink(entry))
            addUnpackedTo(out, entry, folder);
        EventYield::yieldNow();
    }
}

// Walks unpacked folders without m_walked: with links skipped at each level, no loop can arise.
// Files go to addFileTo, which unpacks a nested archive into a temporary folder of its own while
// this one still exists.
void WindDocPKX::addUnpackedTo(QString& out, const FolderItem& item, const QString& folder)
{
    if (item.Directory()) {
        const QString inner = folder + item.Name() + u'/';
        for (const FolderItem& child : item.Items()) {
            if (!isLink(child))
                addUnpackedTo(out, child, inner);
            EventYield::yieldNow();
        }
        return;
    }
    addFileTo(out, item, folder);
}

QString WindDocPKX::AppendFileInformation(const FolderItem& file, const QString& folder) const
{
    // One streamed pass gives all four checksums, for files of any size.
    const PKXFileItem::Checksums sums = PKXFileItem::checksumsOf(file.path());
    const QFileInfo info(file.NativePath());
    const QDateTime birth = info.birthTime();
    const QDateTime modified = info.lastModified();
    const QString name = file.Name();
    QString out;
    appendLine(out, QStringLiteral("NAME: ") + name);
    appendLine(out, QStringLiteral("FOLDER: ") + folder);
    appendLine(out, QStringLiteral("TYPE: ") + FileUtilities::Extension(name));
    appendLine(out, QStringLiteral("SIZE: ") + QString::number(file.Length()));
    // Some file systems keep no creation time; the modification time then fills the line.
    appendLine(out, QStringLiteral("CREATED: ") + shortDate(birth.isValid() ? birth : modified));
    appendLine(out, QStringLiteral("MODIFIED: ") + shortDate(modified));
    appendLine(out, QStringLiteral("MD5: ") + sums.md5);
    appendLine(out, QStringLiteral("SHA1: ") + sums.sha1);
    appendLine(out, QStringLiteral("CRC32:") + sums.crc32);
    appendLine(out, QStringLiteral("ADLER32:") + sums.adler32);
    return out;
}

} // namespace wg
