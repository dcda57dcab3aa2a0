#pragma once

#include "support/LocalHttpServer.h"
#include "web/HTTPSocket.h"

namespace wg {

// Trusts a local TLS server's certificate for the guard's life, beside the
// system's roots; checks stay on. Only for tests that link the web client.
class [[nodiscard]] TrustedTestCertificate {
public:
    explicit TrustedTestCertificate(const LocalHttpServer& server)
    {
        HTTPSocket::setExtraTrustedCertificates({server.certificate()});
    }
    ~TrustedTestCertificate() { HTTPSocket::setExtraTrustedCertificates({}); }
    TrustedTestCertificate(const TrustedTestCertificate&) = delete;
    TrustedTestCertificate& operator=(const TrustedTestCertificate&) = delete;
};

} // namespace wg
