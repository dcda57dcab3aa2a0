#include "documents/WindFindReplace.h"

#include "ui_WindFindReplace.h"

#include "platform/gui/SystemBeep.h"
#include "foundation/BugReporterModule.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/WindowPlacement.h"
#include "platform/gui/WindowShortcuts.h"
#include "platform/gui/WindowTitle.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWindow>

namespace wg {

namespace {
QPointer<WindFindReplace> s_instance;
// A dialog, not a plain window: the X11 backend tells the window manager
// whose transient a window is only for dialogs and tool windows.
constexpr Qt::WindowFlags kFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
} // namespace

WindFindReplace::WindFindReplace() : ui(std::make_unique<Ui::WindFindReplace>())
{
    ui->setupUi(this);
    m_ownTitle = windowTitle();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(kFlags);
    connectHandlers();
    Event_Open();
}

WindFindReplace::~WindFindReplace() = default;

WindFindReplace* WindFindReplace::instance()
{
    if (!s_instance)
        s_instance = new WindFindReplace;
    return s_instance;
}

bool WindFindReplace::exists() { return !s_instance.isNull(); }

WindFindReplace* WindFindReplace::showOn(QPlainTextEdit* field, qint32 start, bool modal)
{
    WindFindReplace* find = instance();
    find->belongTo(field ? field->window() : nullptr);
    find->setEditField(field);
    find->setSetSelectionStart(start);
    if (modal && find->windowModality() != Qt::WindowModal) {
        find->hide();  // a shown window takes a new modality only when shown again
        find->setWindowModality(Qt::WindowModal);
    }
    find->tellOwner();
    find->show();
    // A native window made at this show learns its owner now.
    find->tellOwner();
    find->raise();
    find->activateWindow();
    // The earlier search is selected: what the user types replaces it.
    find->ui->EditStringToFind->setFocus(Qt::OtherFocusReason);
    find->ui->EditStringToFind->selectAll();
    return find;
}

void WindFindReplace::belongTo(QWidget* document)
{
    if (document && parentWidget() != document) {
        setParent(document, kFlags);  // hides it; showOn shows it again
        // Shown again, it comes over the document it now belongs to, as when first shown.
        WindowPlacement::placeAnew(this);
    }
    setWindowTitle(WindowTitle::literal(DialogSubject::titleFor(document, m_ownTitle)));
}

void WindFindReplace::tellOwner()
{
    // Reparented after its native window was made, it is told its owner again.
    if (QWidget* owner = parentWidget(); owner && windowHandle() && owner->windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
}

void WindFindReplace::connectHandlers()
{
    connectHandler(ui->EditStringToReplaceWith, &QPlainTextEdit::textChanged, this,
                   &WindFindReplace::EditStringToReplaceWith_TextChange);
    connectHandler(ui->PushButton1, &QPushButton::clicked, this, &WindFindReplace::PushButton1_Action);
    connectHandler(ui->PushButton2, &QPushButton::clicked, this, &WindFindReplace::PushButton2_Action);
    connectHandler(ui->PushButton4, &QPushButton::clicked, this, &WindFindReplace::PushButton4_Action);
    connectHandler(ui->PushButton5, &QPushButton::clicked, this, &WindFindReplace::PushButton5_Action);
    connectHandler(ui->PushButton3, &QPushButton::clicked, this, &WindFindReplace::PushButton3_Action);
    ui->PushButton3->installEventFilter(this);  // PushButton3_KeyDown
    ui->EditStringToFind->installEventFilter(this);  // Enter searches
    // AddMenuHandlers: the Find command while this window is in front.
    MenuDispatch::bind(this, QStringLiteral("EditFind"), [this] { _EditFind_Action(); });
    // It has no menu bar to carry the command's key.
    WindowShortcuts::install(this, {QStringLiteral("EditFind")});
}

void WindFindReplace::Event_Open()
{
    re = QRegularExpression();
    EditorText::setPlainText(*ui->EditStringToFind, App::kestinPreferences().KestinGetSearchFindString());
    EditorText::setPlainText(*ui->EditStringToReplaceWith, App::kestinPreferences().KestinGetSearchReplaceString());
}

void WindFindReplace::setEditField(QPlainTextEdit* target) { findTarget = target; }

void WindFindReplace::setSetSelectionStart(qint32 position) { intSelStartingPoint = position; }

void WindFindReplace::EditStringToReplaceWith_TextChange()
{
    m_replacePattern = EditorText::of(*ui->EditStringToReplaceWith);
}

bool WindFindReplace::setRegexOptions() try {
    const QString findText = EditorText::of(*ui->EditStringToFind);
    if (findText.isEmpty())
        return false;
    const QString replaceText = EditorText::of(*ui->EditStringToReplaceWith);
    if (ui->CBuseRegularExpressions->isChecked()) {
        re.setPattern(findText);
        m_replacePattern = replaceText;
    } else {
        // Literal search: every character stands for itself, "]", "\" and "^" included.
        re.setPattern(QRegularExpression::escape(findText));
        m_replacePattern = replaceText;
    }
    App::kestinPreferences().KestinSetSearchFindString(findText);
    App::kestinPreferences().KestinSetSearchReplaceString(replaceText);
    return true;
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("WindFindReplace.setRegexOptions"));
}

void WindFindReplace::PerformFind() try {
    if (!setRegexOptions())
        return;
    if (!re.isValid()) {
        // The engine's own words, with the pattern and where in it the engine stopped.
        const QString pattern = re.pattern();
        const qsizetype at = re.patternErrorOffset();
        const QString where = at <= 0                ? QStringLiteral("at its start")
                              : at >= pattern.size() ? QStringLiteral("at its end")
                                                     : QStringLiteral("after \"%1\"").arg(pattern.left(at));
        Services::dialogs().failureBox(QStringLiteral("The GREP pattern \"%1\" cannot be searched for: %2, %3.")
                                           .arg(pattern, re.errorString(), where));
        return;
    }
    if (!findTarget)
        return;
    const qint32 start = ui->CBstartAtTop->isChecked() ? 0 : intSelStartingPoint;
    const QString text = EditorText::of(*findTarget);
    match.reset();
    if (start >= 0 && start <= text.size()) {
        QRegularExpressionMatch found = re.match(text, start);
        if (found.hasMatch())
            match = found;
    }
    DisplayMatch(match);
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("WindFindReplace.PerformFind"));
}

void WindFindReplace::DisplayMatch(const std::optional<QRegularExpressionMatch>& found) try {
    if (!found) {
        SystemBeep::beep();
        return;
    }
    const QPointer<WindFindReplace> self(this);
    // Each sub-expression in turn; the last one (the whole match when there
    // are no groups) stays selected.
    for (int k = 0; k <= found->lastCapturedIndex(); ++k) {
        if (!findTarget || !self)
            return;
        const qsizetype at = found->capturedStart(k);
        if (at < 0)
            continue;  // a group that took no part in the match
        QTextCursor cursor = findTarget->textCursor();
        cursor.setPosition(static_cast<int>(at));
        cursor.setPosition(static_cast<int>(at + found->capturedLength(k)), QTextCursor::KeepAnchor);
        findTarget->setTextCursor(cursor);
        EventYield::yieldNow();
    }
    if (!findTarget || !self)
        return;
    // The line that holds the selection start becomes the top line.
    const QTextCursor selection = findTarget->textCursor();
    const QTextBlock block = findTarget->document()->findBlock(selection.selectionStart());
    int line = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0)
        line += layout->lineForTextPosition(selection.selectionStart() - block.position()).lineNumber();
    findTarget->verticalScrollBar()->setValue(std::max(line, 0));
    ui->CBstartAtTop->setChecked(false);
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("WindFindReplace.DisplayMatch"));
}

void WindFindReplace::PushButton1_Action()
{
    PerformFind();
    close();
}

void WindFindReplace::PushButton2_Action() { close(); }
void WindFindReplace::PushButton4_Action() { close(); }
void WindFindReplace::PushButton5_Action() { close(); }
void WindFindReplace::PushButton3_Action() { close(); }

void WindFindReplace::_EditFind_Action()
{
    PerformFind();
    close();
}

bool WindFindReplace::handleMenuCommand(const QString& itemName)
{
    if (itemName != u"EditFind")
        return false;
    _EditFind_Action();
    return true;
}

bool WindFindReplace::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the Find field runs the search, as the Find button does;
    // Shift+Enter puts a line break into the pattern.
    if (watched == ui->EditStringToFind && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (modifiers == Qt::ShiftModifier) {
                QTextCursor cursor = ui->EditStringToFind->textCursor();
                cursor.beginEditBlock();
                cursor.removeSelectedText();
                cursor.insertBlock();
                cursor.endEditBlock();
                ui->EditStringToFind->setTextCursor(cursor);
                return true;
            }
            if (modifiers == Qt::NoModifier) {
                runGuarded([this] { PushButton1_Action(); });
                return true;
            }
        }
    }
    // PushButton3_KeyDown: the down arrow closes the window; the key goes on.
    if (watched == ui->PushButton3 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return false;
}

void WindFindReplace::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // A closed window is deleted later; the next use must get a new one, not it.
    if (event->isAccepted() && s_instance == this)
        s_instance = nullptr;
}

} // namespace wg
