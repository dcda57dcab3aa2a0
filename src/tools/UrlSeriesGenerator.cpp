/*
 * Expands an address pattern into a numbered list and shows it in a single reusable window. The
 * button handler checks the length of the series, has the static GenerateStrings build the text
 * with CR between lines, then converts it to LF for the text field. The static part uses no
 * widget, so it works without a window. showSingle creates the window when there is none, and both
 * closing and destruction clear the shared pointer.
 */
#include "tools/UrlSeriesGenerator.h"

#include "ui_UrlSeriesGenerator.h"

#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/EscapeCloses.h"
#include "vault/VaultValues.h"

#include <QCloseEvent>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace wg {

QPointer<UrlSeriesGenerator> UrlSeriesGenerator::s_instance;

UrlSeriesGenerator* UrlSeriesGenerator::instance() { return s_instance.data(); }

UrlSeriesGenerator* UrlSeriesGenerator::showSingle()
{
    if (s_instance.isNull())
        s_instance = new UrlSeriesGenerator();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

UrlSeriesGenerator::UrlSeriesGenerator(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::UrlSeriesGenerator>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    ControlAnchor::anchor(ui->EditURLTarget, Qt::LeftEdge | Qt::RightEdge);
    ControlAnchor::anchor(ui->EditGeneratedURLS, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    connectHandler(ui->Generate, &QPushButton::clicked, this, &UrlSeriesGenerator::Generate_Action);
}

UrlSeriesGenerator::~UrlSeriesGenerator()
{
    // A window made directly through the constructor is not the shared one, and must not clear the
    // pointer to it.
    if (s_instance == this)
        s_instance = nullptr;
}

void UrlSeriesGenerator::closeEvent(QCloseEvent* event)
{
    // Cleared at once because deleteLater destroys the window only later, from the event loop. A
    // showSingle in between then builds a new window instead of raising one about to vanish.
    if (s_instance == this)
        s_instance = nullptr;
    deleteLater();
    QWidget::closeEvent(event);
}

QString UrlSeriesGenerator::numberText(qint32 number, const QString& fill)
{
    const QString digits = QString::number(number);
    const qsizetype width = fill.size();
    // The fill goes in front and the right-hand part is kept. With fill "000", 7 becomes "0007"
    // and then "007", while 1234 is already wide enough and stays whole. An empty fill adds
    // nothing.
    if (width >= 1 && digits.size() < width)
        return (fill + digits).right(width);
    return digits;
}

QString UrlSeriesGenerator::GenerateStrings(const QString& pattern, qint32 start, qint32 end, const QString& fill,
                                            const QString& keyword)
{
    QString result;
    // 64 bits, so the series ends after the largest 32-bit value.
    for (qint64 n = start; n <= end; ++n) {
        QString line = pattern;
        // The keyword goes in first, so a "[999]" inside the keyword is replaced by the number as
        // well. Swapping the two steps would leave it standing.
        line.replace(u"[AAA]"_s, keyword, Qt::CaseInsensitive);
        line.replace(u"[999]"_s, numberText(static_cast<qint32>(n), fill), Qt::CaseInsensitive);
        if (!result.isEmpty())
            result += u'\r' + line;
        else
            result = line;
        EventYield::yieldNow();
    }
    return result;
}

QString UrlSeriesGenerator::GenerateStrings() const
{
    return GenerateStrings(ui->EditURLTarget->text(), VaultValues::leadingInt(ui->EditStartNumber->text()),
                           VaultValues::leadingInt(ui->EditEndNumber->text()), ui->EditPrefill->text(),
                           ui->EditKeyword->text());
}

void UrlSeriesGenerator::Generate_Action()
{
    // Held in 64 bits so that the count below cannot overflow for any two 32-bit numbers. From 1
    // to 1000000 is exactly the limit and passes; from 0 to 1000000 is one line more and is
    // refused. An end below the start also passes and clears the field.
    const qint64 start = VaultValues::leadingInt(ui->EditStartNumber->text());
    const qint64 end = VaultValues::leadingInt(ui->EditEndNumber->text());
    if (end - start + 1 > kMaximumLines) {
        Services::dialogs().failureBox(u"A series of more than 1,000,000 addresses is too long to build."_s);
        return;
    }
    QString text = GenerateStrings();
    // The field's own line end is LF.
    text.replace(u'\r', u'\n');
    EditorText::setPlainText(*ui->EditGeneratedURLS, text);
    // Shows the list from its first line.
    ui->EditGeneratedURLS->verticalScrollBar()->setValue(0);
}

} // namespace wg
