// Wall time from the first renderer-init to the title's start button taking touches: the headless
// host in real time against the local game server on loopback, one fresh process per run.
// Google Benchmark's median aggregate is the figure to read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "devserver/DevServer.h"

namespace {

// Seconds the host reports, or a negative value when the run failed.
double bootOnce(const std::string& serverUrl)
{
    const std::string cmd = "NEKO_DEVSERVER_URL='" + serverUrl + "' LIBGL_ALWAYS_SOFTWARE=1 '" NEKO_HEADLESS_HOST
                            "' --realtime --until-title --frames 10000000 2>/dev/null";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return -1;
    double seconds = -1;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        double s = 0;
        if (std::sscanf(line, "neko_headless: title ready after %lf s", &s) == 1) seconds = s;
    }
    return pclose(out) == 0 ? seconds : -1;
}

void BootToTitle(benchmark::State& state)
{
    devserver::DevServer server(devserver::Options{});
    if (!server.start()) {
        state.SkipWithError("the local game server did not start");
        return;
    }
    for (auto _ : state) {
        const double seconds = bootOnce(server.baseUrl());
        if (seconds < 0) {
            state.SkipWithError("the headless host did not reach the title");
            break;
        }
        state.SetIterationTime(seconds);
    }
    server.stop();
}

BENCHMARK(BootToTitle)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
