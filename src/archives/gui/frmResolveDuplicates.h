#pragma once

#include "platform/FolderItem.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class frmResolveDuplicates;
}

namespace wg {

class ListBoxWPaste;

// The modal question which of several files to go ahead with: a message and
// one row per file with a check box. It gives back the files of the ticked
// rows, in the rows' order on screen (after any sorting by a heading). It
// knows nothing of archives: the caller gives the texts and acts on the files.
class frmResolveDuplicates : public QDialog {
    Q_OBJECT
public:
    explicit frmResolveDuplicates(QWidget* parent = nullptr);
    ~frmResolveDuplicates() override;

    // Shows a fresh dialog modally and gives the ticked files (none after Cancel).
    // The dialog is a child of the window it asks about (`about`'s, else the
    // `DialogSubject`'s), which comes forward with it, and its title names
    // that window's document ("Resolve Duplicates — demo.mod").
    [[nodiscard]] static QList<FolderItem> ask(const QString& title, const QList<FolderItem>& files,
                                               const QString& message, const QString& okCaption,
                                               const QString& cancelCaption, const QString& defaultButton,
                                               QWidget* about = nullptr);

    [[nodiscard]] QList<FolderItem> showMessage(const QString& title, const QList<FolderItem>& files,
                                                const QString& message, const QString& okCaption,
                                                const QString& cancelCaption, const QString& defaultButton);
    void CompletedForm();
    void CancelForm();
    // The given files; none after Cancel.
    [[nodiscard]] QList<FolderItem> SelectedArray() const { return m_selected.value_or(QList<FolderItem>()); }
    void LoadListBoxContent();
    void BtnSelectAll_Action();
    void BtnSelectNone_Action();
    // Toggles the row's box; the click goes no further.
    bool DocData_CellClick(int row);

    [[nodiscard]] ListBoxWPaste* list() const;
    [[nodiscard]] QList<FolderItem> completed() const { return m_completed; }

    qint32 returnValue = 0;
    QString DefaultButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void connectHandlers();
    void collect();

    std::unique_ptr<Ui::frmResolveDuplicates> ui;
    std::optional<QList<FolderItem>> m_selected;
    QList<FolderItem> m_completed;
};

} // namespace wg
