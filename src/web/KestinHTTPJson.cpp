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
        return JSONItem(getPageResult(false));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Dictionary> KestinHTTP::getJSONPageDictionaryResult() const
{
    // FastJSON reads any top level as an empty object; an error page or
    // "Bad URL" is no listing, so only a body that is an object is read.
    const QByteArray& body = pageResultBytes();
    qsizetype first = 0;
    while (first < body.size() && (body[first] == ' ' || body[first] == '\t' || body[first] == '\n' || body[first] == '\r'))
        ++first;
    if (first == body.size() || body[first] != '{')
        return std::nullopt;
    try {
        // FastJSON reads bytes: the body exactly as it came.
        return FastJSON::parse(body);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace wg
