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
// character positions. One shared instance, released when it closes.
class WindFindReplace : public QDialog {
    Q_OBJECT
public:
    ~WindFindReplace() override;

    // The shared window, created (and filled from the preferences) when there is none.
    static WindFindReplace* instance();
    [[nodiscard]] static bool exists();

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
};

} // namespace wg
