// Reading a master-server listing answer of every server of a game.
//
//   BM_CorvaneShellLoadListing: a generated answer of 5,000 servers with their
//     24 fields each (about 3.5 MB), in the service's own form, read by the
//     XML reading. Goal: 500 ms or less.
//   BM_CorvaneShellLoadListingCut: the same answer made not well-formed, so it
//     is read by cutting the text at its entry markers.
//   BM_CorvaneShellLoadListingDistinctNames: one server followed by 100,000
//     elements, each of a name of its own (about 3.3 MB): every name is
//     looked up once. Goal: about as fast as the 5,000-server listing.
//   BM_CorvaneShellLoadListingHugeDescription: one server whose description
//     is 47 MB of "&lt;", just under the listing's byte limit; only the first
//     64 K characters are kept. Goal: a few seconds, well under 1 GB.
#include "browser/CorvaneShell.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;

namespace {

QString generatedAnswer(int servers, bool wellFormed)
{
    const QStringList fields = {
        u"ActivePlayerCount"_s, u"BuildNumber"_s,      u"ELCEnforced"_s,  u"ExpansionsMask"_s, u"GameType"_s,
        u"ILREnforced"_s,       u"LastHeartbeat"_s,    u"LocalVault"_s,   u"MaximumLevel"_s,   u"MaximumPlayerCount"_s,
        u"MinimumLevel"_s,      u"ModuleDescription"_s, u"ModuleName"_s,  u"ModuleUrl"_s,      u"OnePartyOnly"_s,
        u"Online"_s,            u"PVPLevel"_s,         u"PWCUrl"_s,       u"PlayerPause"_s,    u"PrivateServer"_s,
        u"Product"_s,           u"ServerAddress"_s,    u"ServerDescription"_s, u"ServerName"_s};
    QString out = u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                  "<GetOnlineServerListResponse xmlns=\"http://127.0.0.1/NWNMasterServerAPI\">"
                  "<GetOnlineServerListResult xmlns:a=\"http://schemas.datacontract.org/2004/07/NWN\" "
                  "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"_s;
    for (int i = 0; i < servers; ++i) {
        out += u"<a:NWGameServer>"_s;
        for (const QString& field : fields) {
            QString value;
            if (field == u"ServerAddress"_s)
                value = u"10.%1.%2.%3:5121"_s.arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
            else if (field == u"ServerName"_s)
                value = u"Server number %1 &amp; friends"_s.arg(i);
            else if (field == u"ModuleDescription"_s || field == u"ServerDescription"_s)
                value = u"A persistent world with a long description of its rules, see www.example.org/%1"_s.arg(i);
            else if (field == u"ModuleUrl"_s || field == u"PWCUrl"_s)
                value = QString();
            else
                value = QString::number(i % 97);
            out += value.isEmpty() ? u"<a:"_s + field + u"/>"_s
                                   : u"<a:"_s + field + u'>' + value + u"</a:"_s + field + u'>';
        }
        out += u"</a:NWGameServer>"_s;
    }
    out += u"</GetOnlineServerListResult></GetOnlineServerListResponse></s:Body>"_s;
    if (wellFormed)
        out += u"</s:Envelope>"_s;
    return out;
}

void BM_CorvaneShellLoadListing(benchmark::State& state)
{
    const QString answer = generatedAnswer(5000, true);
    for (auto _ : state) {
        CorvaneShell shell;
        benchmark::DoNotOptimize(shell.LoadGameListingXML(answer, true));
        if (shell.totalRows() != 5000)
            state.SkipWithError("not every server was read");
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}
BENCHMARK(BM_CorvaneShellLoadListing)->Unit(benchmark::kMillisecond);

void BM_CorvaneShellLoadListingCut(benchmark::State& state)
{
    const QString answer = generatedAnswer(5000, false);
    for (auto _ : state) {
        CorvaneShell shell;
        benchmark::DoNotOptimize(shell.LoadGameListingXML(answer, true));
        if (shell.totalRows() != 5000)
            state.SkipWithError("not every server was read");
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_CorvaneShellLoadListingCut)->Unit(benchmark::kMillisecond);

QString envelope(const QString& entries)
{
    return u"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetOnlineServerListResponse xmlns=\"http://127.0.0.1/NWNMasterServerAPI\">"
           "<GetOnlineServerListResult xmlns:a=\"http://schemas.datacontract.org/2004/07/NWN\" "
           "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"_s +
           entries + u"</GetOnlineServerListResult></GetOnlineServerListResponse></s:Body></s:Envelope>"_s;
}

void BM_CorvaneShellLoadListingDistinctNames(benchmark::State& state)
{
    QString fields;
    for (int i = 0; i < 100000; ++i)
        fields += u"<a:Field%1>%1</a:Field%1>"_s.arg(i, 6, 10, QChar(u'0'));
    const QString answer = envelope(u"<a:NWGameServer><a:ServerAddress>10.0.0.1:5121</a:ServerAddress>"_s + fields +
                                    u"</a:NWGameServer>"_s);
    for (auto _ : state) {
        CorvaneShell shell;
        benchmark::DoNotOptimize(shell.LoadGameListingXML(answer, true));
        if (shell.totalRows() != 1)
            state.SkipWithError("the server was not read");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}
BENCHMARK(BM_CorvaneShellLoadListingDistinctNames)->Unit(benchmark::kMillisecond);

void BM_CorvaneShellLoadListingHugeDescription(benchmark::State& state)
{
    const QString answer = envelope(u"<a:NWGameServer><a:ServerAddress>10.0.0.1:5121</a:ServerAddress>"
                                    "<a:ServerDescription>"_s +
                                    u"&lt;"_s.repeated(47 * 1024 * 1024 / 4) +
                                    u"</a:ServerDescription></a:NWGameServer>"_s);
    for (auto _ : state) {
        CorvaneShell shell;
        benchmark::DoNotOptimize(shell.LoadGameListingXML(answer, true));
        if (shell.totalRows() != 1)
            state.SkipWithError("the server was not read");
    }
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}
BENCHMARK(BM_CorvaneShellLoadListingHugeDescription)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The loader yields to the event loop now and then; give it one.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
