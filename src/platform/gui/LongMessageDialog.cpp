#include "platform/gui/LongMessageDialog.h"

#include "ui_LongMessageDialog.h"

#include "platform/DialogRules.h"

#include <QApplication>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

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
    setWindowTitle(request.title.isEmpty() ? QApplication::applicationName() : request.title);
    if (request.icon == DialogIcon::None) {
        ui->IconLabel->hide();
    } else {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        ui->IconLabel->setPixmap(style()->standardIcon(pixmapOf(request.icon), nullptr, this).pixmap(size, size));
    }
    // The program's CR line ends are line ends here too.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r"));
    QString text = request.message;
    text.replace(lineEnd, QStringLiteral("\n"));
    ui->MessageText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ui->MessageText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ui->MessageText->setPlainText(text);
    ui->ExplanationText->setText(request.explanation);
    ui->ExplanationText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->ExplanationText->setVisible(!request.explanation.isEmpty());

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
    layout()->activate();
    QPlainTextEdit* field = ui->MessageText;
    const qreal margin = field->document()->documentMargin();
    QTextDocument measure;
    measure.setDefaultFont(field->font());
    measure.setDocumentMargin(margin);
    QTextOption wrap = measure.defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(wrap);
    measure.setTextWidth(field->viewport()->width());
    measure.setPlainText(text);
    const int chrome = height() - field->viewport()->height();
    const int needed = chrome + static_cast<int>(std::ceil(measure.size().height())) + field->fontMetrics().height();
    resize(width(), std::min({needed, DialogRules::scrollingHeight(available), available}));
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
