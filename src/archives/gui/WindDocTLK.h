#pragma once

#include "documents/DocumentWindow.h"

#include <QString>

#include <memory>

namespace Ui {
class WindDocTLK;
}

namespace wg {

class Dialogger;
class ProgressBarAdapter;

// The document window of TLK talk tables: one entry at a time, its text in an
// editable area, its sound resref and length beside it, its number in an
// offset field typed into or stepped with arrows, either as a plain index or
// as a custom-table reference (index + 16777216). It compares with the
// same-named table of a reference version, writes update files and exports
// the table as a MySQL script; the table object does all reading and writing.
class WindDocTLK : public DocumentWindow {
    Q_OBJECT
public:
    explicit WindDocTLK(QWidget* parent = nullptr);
    ~WindDocTLK() override;

    [[nodiscard]] bool OpenTLK(const QString& file);
    [[nodiscard]] QString viewOffset();
    void ChangeStringValue();
    // False, with `why` (when given) saying why as the user is told it, when
    // the reference cannot be read; the comparison then stays as it was.
    [[nodiscard]] bool OpenComparedTLK(const QString& file, QString* why = nullptr);
    [[nodiscard]] qint32 ConvertOffset(qint32 number, const QString& formTag) const;
    void SaveDiffs();
    void SaveOffset(qint32 index, const QString& folder);
    void SaveEntries();
    bool _CompareExtractSQL_Action();

    [[nodiscard]] bool EnableCompareMenus() const override { return true; }
    void CompareMenuSelect(const QString& versionFolder) override;
    void CompareMenuUnSelect() override;
    [[nodiscard]] QString getContents() const override;
    void setContents(const QString& contents) override;

    // Control handlers.
    void FldText_TextChange();
    void EditOffset_LostFocus();
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void CheckboxCustom_Action();
    void PBSaveAllDiffs_Action() { SaveDiffs(); }
    void PBSaveThisOffset_Action();
    void PushButton1_Action();
    void PBSaveAllEntries_Action() { SaveEntries(); }
    void PBSaveThisOffsetDialog_Action() {}

    [[nodiscard]] Dialogger* DialogObject() const { return m_table.get(); }
    [[nodiscard]] Dialogger* ComparedDialogObject() const { return m_compared.get(); }
    [[nodiscard]] QString comparedFile() const { return mFileCompared; }

    qint32 intCurrentOffset = -1;
    qint32 intMaxTLKValue = 0;
    QString strCurrentString;
    QString strReadTLKFile;
    qint32 intMaxComparedTLKValue = 0;
    QString strReadComparedTLKFile;

protected:
    bool Event_LoadDocument(const QString& file) override;
    bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHandlers();
    [[nodiscard]] QString formTag() const;
    // The offset field's leading number; none reads as 0, beyond 32 bits as the largest.
    [[nodiscard]] qint32 readOffsetField() const;
    void showEntryIntoField();
    void stepBy(int delta);

    std::unique_ptr<Ui::WindDocTLK> ui;
    std::unique_ptr<Dialogger> m_table;
    std::unique_ptr<Dialogger> m_compared;
    std::unique_ptr<ProgressBarAdapter> m_progress;
    bool m_settingText = false;
    bool m_toldFileChanged = false;  ///< the user was told the table's file changed on disk
    QString m_openFailure;  ///< why the last OpenTLK could not read the file; empty when it could
};

} // namespace wg
