#include "tools/BrowserWin.h"

#include "ui_BrowserWin.h"

#include "foundation/Windows1252.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/EscapeCloses.h"
#include "tools/StartAddresses.h"
#include "web/InternetHeaders.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace wg {

namespace {

// The field's own line end is LF: CR LF, CR and LF each end one line.
QString fieldText(const QByteArray& bytes)
{
    QString text = isValidUtf8(bytes) ? QString::fromUtf8(bytes) : Windows1252::decode(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QPointer<BrowserWin> BrowserWin::s_instance;

BrowserWin* BrowserWin::instance() { return s_instance.data(); }

BrowserWin* BrowserWin::showSingle()
{
    if (s_instance.isNull())
        s_instance = new BrowserWin();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

QString BrowserWin::downloadTarget()
{
    return QDir(SpecialFolders::PerUserFolders()).filePath(u"Downloaded File"_s);
}

BrowserWin::BrowserWin(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::BrowserWin>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    // Any address may be fetched into the user's folder: an answer of no
    // announced length stops at 1 GiB, as the program's own update does.
    m_http.setFileLimit(qint64(1) << 30);
    ui->Progress->setVisible(false);
    ControlAnchor::anchor(ui->URLField, Qt::LeftEdge | Qt::RightEdge);
    for (QWidget* right : {static_cast<QWidget*>(ui->GoButton), static_cast<QWidget*>(ui->URLPop),
                           static_cast<QWidget*>(ui->LabelAction), static_cast<QWidget*>(ui->ActionMenu),
                           static_cast<QWidget*>(ui->OpenURLbutton)})
        ControlAnchor::anchor(right, Qt::RightEdge);
    ControlAnchor::anchor(ui->TabPanel1, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    // Each view fills its tab page, whatever size the page takes.
    for (const auto& [page, view] : {std::pair<QWidget*, QWidget*>{ui->TabHTML, ui->HTMLViewerMBS1},
                                     std::pair<QWidget*, QWidget*>{ui->TabSource, ui->TextField}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(view);
    }
    connectHandlers();
    URLPop_Open();
    ActionMenu_Open();
}

BrowserWin::~BrowserWin()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void BrowserWin::connectHandlers()
{
    connectHandler(ui->URLField, &QLineEdit::textChanged, this, &BrowserWin::URLField_TextChange);
    connectHandler(ui->URLPop, &QComboBox::currentIndexChanged, this, &BrowserWin::URLPop_Change);
    connectHandler(ui->GoButton, &QPushButton::clicked, this, &BrowserWin::GoButton_Action);
    connectHandler(ui->OpenURLbutton, &QPushButton::clicked, this, &BrowserWin::OpenURLbutton_Action);
    connectHandler(&m_http, &HTTPSocket::PageReceived, this, &BrowserWin::HTTPSock_PageReceived);
    connectHandler(&m_http, &KestinHTTP::OperationError, this, &BrowserWin::HTTPSock_OperationError);
    connectHandler(&m_http, &KestinHTTP::Cancelled, this, &BrowserWin::HTTPSock_Cancelled);
    connectHandler(&m_http, &KestinHTTP::ProgressChange, this, &BrowserWin::HTTPSock_ProgressChange);
    connectHandler(&m_http, &HTTPSocket::DownloadComplete, this, &BrowserWin::HTTPSock_DownloadComplete);
}

void BrowserWin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        runGuarded([this] { Event_Open(); });
    }
}

void BrowserWin::closeEvent(QCloseEvent* event)
{
    if (s_instance == this)
        s_instance = nullptr;
    // A synchronous fetch at work returns first; the window is released after it.
    if (m_fetching)
        m_closed = true;
    else
        deleteLater();
    QWidget::closeEvent(event);
}

void BrowserWin::Event_Open()
{
    setMinimumSize(width(), height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(static_cast<int>(area.width() / 2.0 - width() / 2.0), static_cast<int>(area.height() / 2.0 - height() / 2.0));
    }
}

void BrowserWin::Ready()
{
    ui->Progress->setVisible(false);
    ui->URLField->setReadOnly(false);
    ui->GoButton->setText(u"Go!"_s);
}

void BrowserWin::URLField_TextChange() { ui->GoButton->setEnabled(!ui->URLField->text().isEmpty()); }

void BrowserWin::URLPop_Open()
{
    fillStartAddresses(*ui->URLPop);
    URLPop_Change();
}

void BrowserWin::URLPop_Change()
{
    if (ui->URLPop->currentIndex() >= 0)
        ui->URLField->setText(ui->URLPop->currentData().toString());
}

void BrowserWin::ActionMenu_Open()
{
    ui->ActionMenu->addItem(u"Grab"_s);
    ui->ActionMenu->addItem(u"Get"_s);
    ui->ActionMenu->addItem(u"Download"_s);
    ui->ActionMenu->insertSeparator(ui->ActionMenu->count());
    ui->ActionMenu->addItem(u"Get Headers"_s);
    ui->ActionMenu->setCurrentIndex(0);
}

void BrowserWin::GoButton_Action()
{
    if (ui->GoButton->text() != u"Go!") {
        m_http.Stop();
        Ready();
        return;
    }
    ui->GoButton->setText(u"Stop"_s);
    ui->URLField->setReadOnly(true);
    ui->Progress->setMaximum(0);
    ui->Progress->setValue(0);
    ui->Progress->setVisible(true);
    const QString action = ui->ActionMenu->currentText();
    const QString address = ui->URLField->text();
    m_http.setSynchronous(false, 30);
    if (action == u"Grab" || action == u"Download") {
        // A probe that a bound ended, or that the server answered with an
        // error (404), starts no transfer: the status line says why, and the
        // window is ready for the next.
        if (!m_http.Download(address, downloadTarget())) {
            if (m_http.LastErrorCode() != HTTPSocket::kNoError)
                ui->Status->setText(u"Download stopped: "_s + m_http.lastErrorText());
            Ready();
        }
    }
    else if (action == u"Get")
        m_http.HTTPSocket::Get(address, QString());
    else if (action == u"Get Headers")
        m_http.HTTPSocket::GetHeaders(address);
}

void BrowserWin::OpenURLbutton_Action()
{
    ui->OpenURLbutton->setEnabled(false);
    ui->OpenURLbutton->setText(u"Working"_s);
    ui->Progress->setMaximum(0);
    ui->Progress->setValue(0);
    ui->Progress->setVisible(true);
    ui->URLField->setReadOnly(true);
    ui->OpenURLbutton->repaint();
    m_fetching = true;
    const auto done = qScopeGuard([this] {
        m_fetching = false;
        if (m_closed) {
            deleteLater();
            return;
        }
        ui->OpenURLbutton->setEnabled(true);
        ui->OpenURLbutton->setText(u"Open"_s);
        ui->Progress->setVisible(false);
        ui->URLField->setReadOnly(false);
        ui->OpenURLbutton->repaint();
    });
    // The client's own Get: synchronous whatever the actions of "Go!" left set.
    const QByteArray page = m_http.Get(ui->URLField->text(), 3);
    if (!m_closed)
        EditorText::setPlainText(*ui->TextField, fieldText(page));
}

void BrowserWin::HTTPSock_PageReceived(const QString&, int, const InternetHeaders&, const QByteArray& content)
{
    Services::dialogs().messageBox(u"got page2"_s);
    if (m_closed)
        return;
    EditorText::setPlainText(*ui->TextField, fieldText(content));
    if (m_http.LastErrorCode() != HTTPSocket::kNoError)
        ui->Status->setText(u"Stopped: "_s + m_http.lastErrorText());
    Ready();
}

void BrowserWin::HTTPSock_OperationError(const QString& message, bool)
{
    ui->Status->setText(u"Operation Error: "_s + message);
}

void BrowserWin::HTTPSock_Cancelled() { Ready(); }

void BrowserWin::HTTPSock_DownloadComplete(const QString&, int, const QString&, bool complete)
{
    if (!complete && !m_closed)
        ui->Status->setText(u"Download stopped: "_s + m_http.lastErrorText());
}

void BrowserWin::HTTPSock_ProgressChange(const QString& text) { ui->Status->setText(text); }

void BrowserWin::HTTPSock_GotHeaders(qint32 code, const InternetHeaders& headers, bool, bool second)
{
    if (!second)
        return;
    ui->Status->setText(u"Headers Received!"_s);
    QString source = QString::fromLatin1(headers.Source());
    source.remove(u'\n');
    source.replace(u'\r', u'\n');
    EditorText::setPlainText(*ui->TextField, u"Code: "_s + QString::number(code) + u'\n' + source);
    Ready();
}

void BrowserWin::HTTPSock_DataProgress(qint64 bytesSoFar, qint64 bytesExpected)
{
    if (bytesExpected <= 5120)
        return;
    ui->Progress->setMaximum(static_cast<int>(bytesExpected / 1024));
    ui->Progress->setValue(static_cast<int>(bytesSoFar / 1024));
}

bool BrowserWin::HTTPSock_HandleRedirection(const QString& address)
{
    if (address.startsWith(u"http://"_s)) {
        ui->URLField->setText(address);
        return false;
    }
    return true;
}

void BrowserWin::HTTPSock_ProtocolError(qint32 code)
{
    ui->Status->setText(u"Protocol Error: "_s + QString::number(code));
}

void BrowserWin::HTTPSock_TCPError(qint32 code) { ui->Status->setText(u"TCP Error: "_s + QString::number(code)); }

} // namespace wg
