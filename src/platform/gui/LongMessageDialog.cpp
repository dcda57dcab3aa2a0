#include "platform/gui/LongMessageDialog.h"

#include "ui_LongMessageDialog.h"

#include "platform/DialogRules.h"
#include "platform/gui/MessageCopy.h"
#include "platform/gui/WindowTitle.h"

#include <QApplication>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace wg {

namespace {
QStyle::StandardPixmap pixmapOf(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Caution: return QStyle::SP_MessageBoxWarning;
    case DialogIcon::Stop: return QStyle::SP_MessageBoxCritical;
    case DialogIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case DialogIcon::Note:
    case DialogIcon::None: break;
    }
    return QStyle::SP_MessageBoxInformation;
}
} // namespace

LongMessageDialog::LongMessageDialog(const MessageDialogRequest& request, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::LongMessageDialog>())
{
    ui->setupUi(this);
    setWindowTitle(WindowTitle::literal(request.title.isEmpty() ? QApplication::applicationName() : request.title));
    if (request.icon == DialogIcon::None) {
        ui->IconLabel->hide();
    } else {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        ui->IconLabel->setPixmap(style()->standardIcon(pixmapOf(request.icon), nullptr, this).pixmap(size, size));
    }
    // The program's CR line ends are line ends here too. The explanation
    // follows the message in the same field, after a blank line: it wraps
    // and scrolls with it, so however long, it is readable whole.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r"));
    QString text = MessageCopy::textOf(request);
    text.replace(lineEnd, QStringLiteral("\n"));
    ui->MessageText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ui->MessageText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ui->MessageText->setPlainText(text);
    MessageCopy::install(*this, text);

    m_action = ui->Buttons->addButton(request.actionCaption, QDialogButtonBox::AcceptRole);
    QAbstractButton* cancel = request.cancelCaption.isEmpty()
                                  ? nullptr
                                  : ui->Buttons->addButton(request.cancelCaption, QDialogButtonBox::RejectRole);
    if (!request.alternateCaption.isEmpty())
        m_alternate = ui->Buttons->addButton(request.alternateCaption, QDialogButtonBox::DestructiveRole);
    if (auto* button = qobject_cast<QPushButton*>(request.cancelIsDefault && cancel ? cancel : m_action))
        button->setDefault(true);
    connect(ui->Buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        m_clicked = button;
        done(button == m_action ? Accepted : Rejected);
    });

    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : 600;
    // As tall as the text wrapped at the field's width needs, up to the cap.
    // The field's viewport gets its size only once shown, so the text is laid
    // out at the field's own width less its frame, as the layout gives it; the
    // field spaces its lines by the font's line spacing.
    layout()->activate();
    QPlainTextEdit* field = ui->MessageText;
    QTextDocument measure;
    measure.setDefaultFont(field->font());
    measure.setDocumentMargin(field->document()->documentMargin());
    QTextOption wrap = measure.defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(wrap);
    // Measured as though the scroll bar showed (and the cursor took its
    // pixel), so the text never needs more lines than counted here.
    const int bar = field->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, field);
    measure.setTextWidth(std::max(1, field->contentsRect().width() - bar - 2));
    measure.setPlainText(text);
    int lines = 0;
    for (QTextBlock block = measure.begin(); block.isValid(); block = block.next()) {
        (void)measure.documentLayout()->blockBoundingRect(block);  // lays the block out
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    }
    const int spacing = field->fontMetrics().lineSpacing();
    const int textHeight = lines * spacing + static_cast<int>(std::ceil(2 * measure.documentMargin()));
    const int chrome = height() - field->contentsRect().height();
    const int needed = chrome + textHeight + spacing;
    const int availableWidth = screen ? screen->availableGeometry().width() : 800;
    resize(std::min(width(), availableWidth), std::min({needed, DialogRules::scrollingHeight(available), available}));
}

LongMessageDialog::~LongMessageDialog() = default;

DialogButton LongMessageDialog::answer() const
{
    if (m_clicked && m_clicked == m_action)
        return DialogButton::Action;
    if (m_clicked && m_clicked == m_alternate)
        return DialogButton::Alternate;
    return DialogButton::Cancel;
}

QPlainTextEdit* LongMessageDialog::messageField() const { return ui->MessageText; }

} // namespace wg
