#include "web/KestinHTTP.h"

#include "web/FastJSON.h"

namespace wg {

// The JSON readers never raise: callers test for none before use.

std::optional<JSONItem> KestinHTTP::getJSONPageResult(std::optional<QStringConverter::Encoding> encoding) const
{
    try {
        return JSONItem(getPageResult(encoding));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<JSONItem> KestinHTTP::getJSONPageResult() const
{
    try {
        // Byte for byte, but a byte-order mark before the text is no part of it (RFC 8259).
        const QByteArray& body = pageResultBytes();
        if (body.startsWith("\xEF\xBB\xBF"))
            return JSONItem(QString::fromLatin1(body.mid(3)));
        return JSONItem(getPageResult(false));
    } catch (...) {
        return std::nullopt;
    }
}

namespace {
// FastJSON reads any top level as an empty object; an error page or "Bad URL"
// is no listing, so only a body that is an object is read.
bool startsAnObject(const QByteArray& body)
{
    // A byte-order mark may stand before the text (RFC 8259).
    qsizetype first = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (first < body.size() && (body[first] == ' ' || body[first] == '\t' || body[first] == '\n' || body[first] == '\r'))
        ++first;
    return first < body.size() && body[first] == '{';
}
} // namespace

std::optional<Dictionary> KestinHTTP::getJSONPageDictionaryResult() const
{
    FastJSON::MemberShape unused;
    return getJSONPageDictionaryResult(QString(), unused);
}

std::optional<Dictionary> KestinHTTP::getJSONPageDictionaryResult(const QString& member,
                                                                  FastJSON::MemberShape& shape) const
{
    shape = {};
    // FastJSON reads bytes: the body exactly as it came.
    const QByteArray& body = pageResultBytes();
    if (!startsAnObject(body))
        return std::nullopt;
    try {
        return member.isEmpty() ? FastJSON::parse(body) : FastJSON::parse(body, member, shape);
    } catch (...) {
        shape = {};
        return std::nullopt;
    }
}

} // namespace wg
