#include "tools/Extractor.h"

#include "ui_Extractor.h"

#include "platform/HandlerGuard.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/EscapeCloses.h"
#include "tools/StartAddresses.h"
#include "vault/VaultValues.h"
#include "web/HTMLParser.h"

#include <QCloseEvent>
#include <QRegularExpressionValidator>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace wg {

namespace {

// The field's own line end is LF; the parser joins its lists with CR.
QString fieldText(QString text)
{
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QPointer<Extractor> Extractor::s_instance;

Extractor* Extractor::instance() { return s_instance.data(); }

Extractor* Extractor::showSingle()
{
    if (s_instance.isNull())
        s_instance = new Extractor();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

Extractor::Extractor(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::Extractor>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    // Digits only, at most eight and seven of them.
    ui->EditMaxUrls->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,8}"_s), this));
    ui->EditMinSize->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,7}"_s), this));
    ui->URLPop->setFont([this] {
        QFont font = ui->URLPop->font();
        font.setPointSize(11);
        return font;
    }());
    ControlAnchor::anchor(ui->EditLinkURLS, Qt::LeftEdge | Qt::RightEdge);
    ControlAnchor::anchor(ui->EditImageURLs, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    connectHandler(ui->URLPop, &QComboBox::currentIndexChanged, this, &Extractor::URLPop_Change);
    connectHandler(ui->OpenURLbutton, &QPushButton::clicked, this, &Extractor::OpenURLbutton_Action);
    URLPop_Open();
}

Extractor::~Extractor()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void Extractor::closeEvent(QCloseEvent* event)
{
    if (s_instance == this)
        s_instance = nullptr;
    // A run at work finishes first; the window is released after it.
    if (m_running)
        m_closed = true;
    else
        deleteLater();
    QWidget::closeEvent(event);
}

void Extractor::URLPop_Open()
{
    fillStartAddresses(*ui->URLPop);
    URLPop_Change();
}

void Extractor::URLPop_Change()
{
    if (ui->URLPop->currentIndex() >= 0)
        ui->EditURLTarget->setText(ui->URLPop->currentData().toString());
}

void Extractor::OpenURLbutton_Action()
{
    ui->OpenURLbutton->setEnabled(false);
    m_running = true;
    // Enabled again also after an error; a window closed meanwhile is released.
    const auto done = qScopeGuard([this] {
        m_running = false;
        if (m_closed)
            deleteLater();
        else
            ui->OpenURLbutton->setEnabled(true);
    });
    Suck(ui->EditURLTarget->text(), VaultValues::leadingInt(ui->EditMaxUrls->text()), ui->EditURLFilter->text(),
         ui->EditImageFilter->text(), VaultValues::leadingInt(ui->EditMinSize->text()));
}

void Extractor::Suck(const QString& startAddress, qint32 pageLimit, const QString& linkFilter,
                     const QString& imageFilter, qint32 minimumSize)
{
    HTMLParser parser;
    parser.Suck(startAddress, pageLimit, linkFilter, imageFilter);
    if (m_closed)
        return;
    EditorText::setPlainText(*ui->EditImageURLs, fieldText(parser.getImagesText(minimumSize)));
    EditorText::setPlainText(*ui->EditLinkURLS, fieldText(parser.getLinksText()));
}

} // namespace wg
