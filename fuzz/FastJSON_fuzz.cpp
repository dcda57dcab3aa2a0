// libFuzzer target: any bytes through FastJSON.parse. The only allowed outcomes
// are a dictionary tree, nil for empty input, or the format error; a crash, a
// sanitizer report or any other exception is a finding.
#include "platform/RuntimeException.h"
#include "web/FastJSON.h"

#include <cstdio>
#include <cstdlib>

using namespace wg;

namespace {

// Walks the tree so every stored value is touched.
qsizetype walk(const Dictionary& d, int depth)
{
    if (depth > FastJSON::kMaxDepth) {
        std::fprintf(stderr, "FastJSON fuzz finding: tree deeper than the limit\n");
        std::abort();
    }
    qsizetype count = d.size();
    for (const auto& [key, value] : d) {
        if (value.metaType() == QMetaType::fromType<Dictionary>())
            count += walk(value.value<Dictionary>(), depth + 1);
        else
            count += value.toString().size() + key.size();
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const std::optional<Dictionary> result = FastJSON::parse(bytes);
        if (result.has_value() == bytes.isEmpty()) {
            std::fprintf(stderr, "FastJSON fuzz finding: nil for a non-empty text, or a result for an empty one\n");
            std::abort();
        }
        if (result)
            (void)walk(*result, 1);
    } catch (const UnsupportedFormatException&) {
    }
    return 0;
}
