#pragma once

#include "editors/TextDocumentWindow.h"
#include "platform/FolderItem.h"

#include <QSet>

#include <memory>

class QLabel;
class QMimeData;

namespace Ui {
class WindDocPKX;
}

namespace wg {

// The package-manifest window: the manifest is edited as plain text in
// FldText, and files, folders and "rar", "7z" or "zip" archives dropped on the
// well ImageWell1 replace that text with their manifest lines: per file a
// separator, name, folder, type, size, dates, four checksums and the game
// folder it installs into; an archive dropped at the top level first gets a
// package header for the user to fill in.
//
// Archives are unpacked into a private temporary folder (owner-only), never
// beside the user's archive, and that folder is deleted afterwards without
// following links. An archive that names entries outside its own folder, or
// that its tool can't read, ends the drop with a message and leaves the text
// as it was: the new text is shown only once the whole drop has been read.
class WindDocPKX : public TextDocumentWindow {
    Q_OBJECT
public:
    explicit WindDocPKX(QWidget* parent = nullptr);
    ~WindDocPKX() override;

    [[nodiscard]] QPlainTextEdit* FldText() const;
    [[nodiscard]] QLabel* Label1() const;
    [[nodiscard]] QLabel* ImageWell1() const;

    // Appends the manifest lines of a file, folder or archive to the text.
    void AddFile(const FolderItem& item, const QString& folder);
    // The ten information lines of a file (name to Adler-32), each ending in
    // a line end. Raises IOException when the file can't be read.
    [[nodiscard]] QString AppendFileInformation(const FolderItem& file, const QString& folder) const;

    // The drop on the well: the text becomes the lines of the dropped items.
    void ImageWell1_DropObject(const QMimeData& data);

private:
    void connectHandlers();
    void ImageWell1_Open();
    // The lines of one item, appended to `out`.
    void addFileTo(QString& out, const FolderItem& item, const QString& folder);
    void addArchiveTo(QString& out, const FolderItem& archive, QString folder);
    // An item unpacked from an archive: links inside are passed over.
    void addUnpackedTo(QString& out, const FolderItem& item, const QString& folder);
    static void appendLine(QString& out, const QString& line);

    std::unique_ptr<Ui::WindDocPKX> ui;
    bool m_dropping = false;  ///< a drop is being read (the event loop runs between items)
    QSet<QString> m_walked;  ///< real paths of the folders the current drop entered
};

} // namespace wg
