#pragma once

#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionMatch>

#include <memory>
#include <optional>

class QPlainTextEdit;

namespace Ui {
class WindFindReplace;
}

namespace wg {

// The one find window, "Search Replace". It searches a document window's
// text area forward from a start position, with the typed text as a regular
// expression ("Use GREP") or taken literally, selects the match and scrolls
// to it. It remembers the last find and replace texts in the preferences. It
// never replaces: Replace, Replace All and Run only close it. Positions are
// character positions. One shared instance, released when it closes. While
// it serves a document it is that window's child dialog, titled with its
// name, so the window manager keeps it on that window (a parentless modal
// form hides behind the window it blocks); it follows the document whose
// Find opens it, comes over that window as when first shown, and goes with
// it. Each time it is shown its Find field holds the focus with its text
// selected. The Find command's key (Ctrl+F) runs its search and closes it.
class WindFindReplace : public QDialog {
    Q_OBJECT
public:
    ~WindFindReplace() override;

    // The shared window, created (and filled from the preferences) when there is none.
    static WindFindReplace* instance();
    [[nodiscard]] static bool exists();
    // The shared window on the window that holds `field`, searching it from
    // `start`: shown modally within that window for Find (`modal`), plainly
    // for Find Again (it keeps the modality it has).
    static WindFindReplace* showOn(QPlainTextEdit* field, qint32 start, bool modal);

    void setEditField(QPlainTextEdit* target);
    void setSetSelectionStart(qint32 position);
    void PerformFind();
    // The Find menu command while this window is in front: search, then close.
    bool handleMenuCommand(const QString& itemName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    WindFindReplace();
    void connectHandlers();
    // Becomes the child dialog of `document` and names it in the title.
    void belongTo(QWidget* document);
    // Makes its native window transient for the document's, when both exist.
    void tellOwner();
    void Event_Open();
    [[nodiscard]] bool setRegexOptions();
    void DisplayMatch(const std::optional<QRegularExpressionMatch>& found);
    void EditStringToReplaceWith_TextChange();
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton4_Action();
    void PushButton5_Action();
    void PushButton3_Action();
    void _EditFind_Action();

    std::unique_ptr<Ui::WindFindReplace> ui;
    QPointer<QPlainTextEdit> findTarget;
    std::optional<QRegularExpressionMatch> match;
    QRegularExpression re;
    QString m_replacePattern;  ///< kept as typed; nothing replaces
    qint32 intSelStartingPoint = 0;
    QString m_ownTitle;  ///< the form's title, before a document's name
};

} // namespace wg
