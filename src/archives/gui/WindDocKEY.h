#pragma once

#include "archives/gui/ResourceWindow.h"

#include <memory>

namespace Ui {
class WindDocKEY;
}

namespace wg {

class KeyRowSource;

class KEY;
class KEYItem;

// The document window of a KEY index of the first game: its BIF files in a
// popup and its resources as a list; preview, export of resources out of their
// BIF files, removal of keys and registration of new keys from files. KEY
// files are never written: saving says so and the document stays edited.
//
// The list shows the key table in place (one number per row; names and sizes
// are read when the view asks for them). A BIF whose file changed on disk
// since it was listed refuses previews and exports until the KEY is reopened.
class WindDocKEY : public ResourceWindow {
    Q_OBJECT
public:
    explicit WindDocKEY(QWidget* parent = nullptr);
    ~WindDocKEY() override;

    [[nodiscard]] KEY* KeyObject() const { return m_key.get(); }
    [[nodiscard]] bool OpenKEY(const QString& file);
    void DisplayKey();

protected:
    bool Event_LoadDocument(const QString& file) override;
    bool Event_SaveDocument(const QString& file) override;

    [[nodiscard]] QString windowClass() const override { return QStringLiteral("WindDocKEY"); }
    [[nodiscard]] QString openPrompt() const override;
    [[nodiscard]] QString openFilter() const override;
    [[nodiscard]] bool hasContainer() const override { return m_key != nullptr; }
    void ensureContainer() override;
    [[nodiscard]] qint32 containerCount() const override;
    [[nodiscard]] std::shared_ptr<const ResourceListModel::RowSource> containerRowSource() const override;
    [[nodiscard]] ResourceListModel::Row containerRow(qint32 index) const override;
    [[nodiscard]] ResourceListModel::Row containerRow(const QString& key) const override;
    [[nodiscard]] bool containerHas(const QString& key) const override;
    [[nodiscard]] QString containerImport(const FolderItem& file, QString& error) override;
    void containerRemove(const QString& key) override;
    void containerRemove(const QStringList& keys) override;
    [[nodiscard]] QString containerExportError() const override { return m_exportError; }
    [[nodiscard]] QString containerExport(const QString& key, const FolderItem& folder,
                                          ArchiveNames::ExportNames& names) const override;
    [[nodiscard]] BulkSteps containerBulkSteps(const FolderItem& folder) override;
    [[nodiscard]] ArchiveNames::HeldReaders containerKeepFilesOpen() const override;
    [[nodiscard]] std::optional<QByteArray> containerData(const QString& key) const override;
    [[nodiscard]] QString containerType(const QString& key) const override;

private:
    [[nodiscard]] static ResourceListModel::Row rowOf(const KEYItem& entry);

    std::unique_ptr<Ui::WindDocKEY> ui;
    // Shared with the list's rows, which read the key table in place: a list
    // still showing an index while another one is read keeps its own alive.
    std::shared_ptr<KEY> m_key;
    mutable std::shared_ptr<KeyRowSource> m_rows;  ///< made when the list first asks for the rows
    mutable QString m_exportError;  ///< why the last containerExport wrote nothing
};

} // namespace wg
