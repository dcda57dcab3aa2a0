// libFuzzer target for what a server sends: any bytes are read as an HTTP
// answer (status line, headers, length or chunked body) in slices whose sizes
// come from the input, and a whole read must agree with a sliced one; the
// same bytes are parsed as a Set-Cookie value and matched against a host.
#include "web/HttpResponseReader.h"
#include "web/InternetHeaders.h"
#include "web/KestinCookie.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace wg;

namespace {
struct Outcome {
    HttpResponseReader::State state;
    int status;
    QByteArray body;
};

Outcome readAnswer(QByteArrayView bytes, qsizetype slice, bool head)
{
    HttpResponseReader reader(head);
    QByteArray body;
    reader.setSink([&](const char* data, qsizetype size) {
        // A small cap, as the client's memory limit would stop a large body.
        if (body.size() + size > 1 << 20)
            return false;
        body.append(data, size);
        return true;
    });
    for (qsizetype at = 0; at < bytes.size(); at += slice) {
        const HttpResponseReader::State state = reader.feed(bytes.sliced(at, std::min(slice, bytes.size() - at)));
        if (state == HttpResponseReader::State::Done || state == HttpResponseReader::State::Failed)
            break;
    }
    reader.finishStream();
    if (reader.hasHeaders())
        (void)InternetHeaders::fromBlock(reader.headerBlock()).Value(QStringLiteral("Content-Type"));
    return {reader.state(), reader.status(), body};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool head = (data[0] & 0x80) != 0;
    const qsizetype slice = (data[0] & 0x7F) + 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size) - 1);

    const Outcome whole = readAnswer(bytes, bytes.size() + 1, head);
    const Outcome sliced = readAnswer(bytes, slice, head);
    if (whole.state != sliced.state || whole.status != sliced.status || whole.body != sliced.body) {
        std::fprintf(stderr, "the answer reads differently in slices of %lld\n", static_cast<long long>(slice));
        std::abort();
    }

    KestinCookie cookie;
    const QString header = QString::fromLatin1(bytes.data(), bytes.size());
    cookie.Parse(header, QStringLiteral(".example.org"), QString(), QStringLiteral("/a/b"));
    (void)cookie.Match(QStringLiteral("www.example.org"), header);
    (void)cookie.Data();
    cookie.SetDate(header, false);
    (void)cookie.Expired();
    return 0;
}
