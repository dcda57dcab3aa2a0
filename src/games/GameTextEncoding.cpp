#include "games/GameTextEncoding.h"

#include "platform/RuntimeException.h"

#include <cerrno>
#include <iconv.h>

using namespace Qt::StringLiterals;

namespace wg {

namespace {

// One conversion between two of the C library's character sets. `replacement`
// stands for each input sequence the target cannot take; `skipInvalid` is how
// many input bytes such a sequence is taken to span (1 for single-byte
// input; for UTF-8 input the whole character is skipped).
QByteArray convert(const QByteArray& input, const char* from, const char* to, const QByteArray& replacement,
                   bool inputIsUtf8)
{
    if (input.isEmpty())
        return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw UnsupportedFormatException(u"The character set "_s + QString::fromLatin1(inputIsUtf8 ? to : from) +
                                         u" is not available"_s);
    QByteArray out;
    out.reserve(input.size() * 2);
    char buffer[4096];
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ (a sequence the other side lacks) or EINVAL (cut at the end):
        // put the replacement in and go on after the sequence.
        out.append(replacement);
        size_t skip = 1;
        if (inputIsUtf8) {
            const auto lead = static_cast<unsigned char>(*in);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        skip = qMin(skip, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
    iconv_close(cd);
    return out;
}

} // namespace

GameTextEncoding::GameTextEncoding(const QByteArray& iconvName) : m_name(iconvName) {}

GameTextEncoding GameTextEncoding::Latin1()
{
    return GameTextEncoding("ISO-8859-1");
}

GameTextEncoding GameTextEncoding::MacRoman()
{
    return GameTextEncoding("MACINTOSH");
}

QString GameTextEncoding::decode(const QByteArray& bytes) const
{
    return QString::fromUtf8(convert(bytes, m_name.constData(), "UTF-8", "\xEF\xBF\xBD", false));
}

QByteArray GameTextEncoding::encode(const QString& text) const
{
    return convert(text.toUtf8(), "UTF-8", m_name.constData(), "?", true);
}

} // namespace wg
