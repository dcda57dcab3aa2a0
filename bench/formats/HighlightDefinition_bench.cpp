// Colouring speed of the shipped NWScript definition on a generated source of
// 10,000 lines (comments, strings, keywords, calls, constants, numbers).
// Target: 300 ms or less per pass.
#include "formats/HighlightDefinition.h"
#include "platform/FolderItem.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <vector>

using namespace wg;

namespace {

// Times full highlight passes of the NWScript definition over a synthetic script. The definition
// is loaded and the text built before the loop, so only highlight() and the sink's writes are
// measured. The sink paints each reported range into a colour array, and never cancels, so that no
// pass is cut short by it.
QString definitionPath()
{
    return QStringLiteral(WG_SOURCE_DIR "/data/Definitions/NWScript.xml");
}

QString generatedScript(int lines)
{
    // The first two entries open and close one block comment; keep them together and in this
    // order, or the comment would run on over the code below.
    static const char* const kLines[] = {
        "/* Spell script: a block comment",
        "   spanning two lines */",
        "#include \"x2_inc_spellhook\"",
        "void main()",
        "{",
        "    // Spellcast Hook Code",
        "    object oTarget = GetSpellTargetObject();",
        "    int nCasterLvl = GetCasterLevel(OBJECT_SELF);",
        "    float fDelay = 0.5f + IntToFloat(nCasterLvl) / 20.0;",
        "    effect eVis = EffectVisualEffect(VFX_IMP_FLAME_M);",
        "    if (!GetIsReactionTypeFriendly(oTarget) && nCasterLvl > 10)",
        "    {",
        "        SpeakString(\"Burn, \\\"friend\\\"!\", TALKVOLUME_TALK);",
        "        ApplyEffectToObject(DURATION_TYPE_INSTANT, eVis, oTarget);",
        "    }",
        "    while (nCasterLvl-- > 0) { DelayCommand(fDelay, AssignCommand(oTarget, ClearAllActions())); }",
        "}",
    };
    QStringList out;
    const int n = int(std::size(kLines));
    // The 17 entries repeat: 10,000 lines are 588 full copies plus the first four entries, so the
    // text ends outside the block comment.
    for (int i = 0; i < lines; ++i)
        out << QString::fromLatin1(kLines[i % n]);
    return out.join(u'\n');
}

void BM_HighlightDefinitionNWScriptPass(benchmark::State& state)
{
    HighlightDefinition definition;
    if (!definition.loadFromXml(FolderItem(definitionPath()))) {
        state.SkipWithError("NWScript.xml did not load");
        return;
    }
    const QString text = generatedScript(10000);
    // One slot for each UTF-16 unit of the text, so start + length from the highlighter must stay
    // within text.size().
    std::vector<quint32> colours(size_t(text.size()));
    HighlightSink sink;
    sink.setColor = [&](qsizetype start, qsizetype length, quint32 rgb) {
        std::fill(colours.begin() + start, colours.begin() + start + length, rgb);
    };
    sink.cancelled = [] { return false; };
    for (auto _ : state) {
        definition.highlight(text, sink);
        benchmark::DoNotOptimize(colours.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    // A QChar takes two bytes, so this rate is for the text in memory, not for a file.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_HighlightDefinitionNWScriptPass)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
