#pragma once

#include "web/KestinHTTP.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class BrowserWin;
}

namespace wg {

class InternetHeaders;

// A developer's test window of the HTTP client: "Go!" starts the chosen
// action ("Grab", "Get", "Download", "Get Headers") asynchronously through
// the window's own client and the client's events report back; "Open" fetches
// the address synchronously. The caption of "Go!" ("Stop" while busy) is the
// window's state. "Grab", "Download" and "Get Headers" report nothing when
// done: the window stays busy until "Stop", which ends the running exchange.
// A transfer that a bound stopped says why in the status line. At most one
// exists. Main thread only.
class BrowserWin : public QWidget {
    Q_OBJECT
public:
    static BrowserWin* showSingle();
    [[nodiscard]] static BrowserWin* instance();

    explicit BrowserWin(QWidget* parent = nullptr);
    ~BrowserWin() override;

    void Ready();
    void Event_Open();
    void URLField_TextChange();
    void URLPop_Open();
    void URLPop_Change();
    void ActionMenu_Open();
    void GoButton_Action();
    void OpenURLbutton_Action();

    // The client's events.
    void HTTPSock_PageReceived(const QString& url, int status, const InternetHeaders& headers,
                               const QByteArray& content);
    void HTTPSock_OperationError(const QString& message, bool flag);
    void HTTPSock_Cancelled();
    void HTTPSock_ProgressChange(const QString& text);
    // A download that did not complete: the status line says why.
    void HTTPSock_DownloadComplete(const QString& url, int status, const QString& filePath, bool complete);
    // Reactions to events our client does not raise; kept for a client that does.
    void HTTPSock_GotHeaders(qint32 code, const InternetHeaders& headers, bool first, bool second);
    void HTTPSock_DataProgress(qint64 bytesSoFar, qint64 bytesExpected);
    bool HTTPSock_HandleRedirection(const QString& address);
    void HTTPSock_ProtocolError(qint32 code);
    void HTTPSock_TCPError(qint32 code);

    [[nodiscard]] KestinHTTP& HTTPSock() { return m_http; }
    // "Downloaded File" in the application folder.
    [[nodiscard]] static QString downloadTarget();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();

    std::unique_ptr<Ui::BrowserWin> ui;
    KestinHTTP m_http;
    bool m_opened = false;
    bool m_fetching = false;
    bool m_closed = false;
    static QPointer<BrowserWin> s_instance;
};

} // namespace wg
