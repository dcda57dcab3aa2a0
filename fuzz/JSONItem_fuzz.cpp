// libFuzzer target: any bytes, read as UTF-8, through the strict JSONItem
// parser. A document that parses is written with ToString and parsed again;
// the second text must equal the first. A crash, a sanitizer report, another
// exception type or a changed re-read is a finding.
#include "web/JSONItem.h"

#include <cstdio>
#include <cstdlib>

using namespace wg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString written;
    try {
        written = JSONItem(text).ToString();
    } catch (const JSONException&) {
        return 0;
    }
    try {
        if (JSONItem(written).ToString() != written) {
            std::fprintf(stderr, "JSONItem fuzz finding: re-read text differs\n");
            std::abort();
        }
    } catch (const JSONException& e) {
        std::fprintf(stderr, "JSONItem fuzz finding: own text does not parse: %s\n", e.what());
        std::abort();
    }
    return 0;
}
