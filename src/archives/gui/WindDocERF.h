/*
 * Declares the window that supplies ResourceWindow with an ERF archive: the base drives the list,
 * the buttons and the export loop, and calls the protected overrides for whatever depends on the
 * archive. The public methods add opening, the version box and stripping.
 */
#pragma once

#include "archives/gui/ResourceWindow.h"

#include <memory>

namespace Ui {
class WindDocERF;
}

namespace wg {

class ERF;

// The document window of the ERF-family archives (ERF, MOD, HAK, PWC): the
// archive's resources as a list with a column of buttons beside it; import,
// export, removal, module stripping, the format-version box and an image
// preview of the selected entry.
class WindDocERF : public ResourceWindow {
    Q_OBJECT
public:
    explicit WindDocERF(QWidget* parent = nullptr);
    ~WindDocERF() override;

    // The window keeps ownership. The pointer is null before an archive exists and dangles once
    // OpenERF replaces it, so fetch it again and do not store it.
    [[nodiscard]] ERF* ERFObject() const { return m_erf.get(); }
    [[nodiscard]] bool OpenERF(const QString& file);
    void DisplayERF();
    void RemoveStrip();

    void Button_ImportWater_Action() {}
    void Button_StripModule_Action();
    void CBVersion_Action(bool ticked);

    // True only while DisplayERF fills the controls; CBVersion_Action reads it to tell that from a
    // user's click.
    bool bLoading = false;

protected:
    bool Event_LoadDocument(const QString& file) override;
    bool Event_SaveDocument(const QString& file) override;

    [[nodiscard]] QString windowClass() const override { return QStringLiteral("WindDocERF"); }
    [[nodiscard]] QString openPrompt() const override;
    [[nodiscard]] QString openFilter() const override;
    [[nodiscard]] bool hasContainer() const override { return m_erf != nullptr; }
    void ensureContainer() override;
    [[nodiscard]] qint32 containerCount() const override;
    // Both overloads are overridden together, as are those of containerRemove: overriding one
    // alone would hide the other by name in this class.
    [[nodiscard]] ResourceListModel::Row containerRow(qint32 index) const override;
    [[nodiscard]] ResourceListModel::Row containerRow(const QString& key) const override;
    [[nodiscard]] bool containerHas(const QString& key) const override;
    [[nodiscard]] QString containerImport(const FolderItem& file, QString& error) override;
    void containerRemove(const QString& key) override;
    void containerRemove(const QStringList& keys) override;
    [[nodiscard]] QString containerExportError() const override;
    [[nodiscard]] BulkSteps containerBulkSteps(const FolderItem& folder) override;
    [[nodiscard]] QString containerChangedOnDisk() const override;
    [[nodiscard]] QString containerExport(const QString& key, const FolderItem& folder,
                                          ArchiveNames::ExportNames& names) const override;
    [[nodiscard]] ArchiveNames::HeldReaders containerKeepFilesOpen() const override;
    [[nodiscard]] std::optional<QByteArray> containerData(const QString& key) const override;
    [[nodiscard]] QString containerType(const QString& key) const override;
    void enableOwnButtons() override;

private:
    void connectHandlers();

    std::unique_ptr<Ui::WindDocERF> ui;
    // Null until a document is opened or ensureContainer makes an empty archive, so a method that
    // uses it tests it or calls ensureContainer first.
    std::unique_ptr<ERF> m_erf;
};

} // namespace wg
