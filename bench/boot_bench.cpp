// Wall time from the first renderer-init to the title's start button taking touches: the headless
// host in real time against the local game server on loopback, one fresh process per run.
// Google Benchmark's median aggregate is the figure to read. Counters: the boot's designed waits
// (the splash's fade-in, its hold and the cross-fade to the title), the work time beside them
// (the rest), the ratio of the whole to the waits, and the host's peak resident memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/boot/SplashScene.h"
#include "devserver/DevServer.h"

extern char** environ;

namespace {

constexpr double kDesignedWaits =
    SplashScene::kFadeInSeconds + SplashScene::kWaitSeconds + SplashScene::kCrossFadeSeconds;

struct Boot {
    double seconds = -1;  // negative when the run failed
    double peakMB = 0;
};

Boot bootOnce(const std::string& serverUrl)
{
    // Everything the child needs is made before the fork: only exec-safe calls follow it.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("NEKO_DEVSERVER_URL=", 0) != 0 && var.rfind("LIBGL_ALWAYS_SOFTWARE=", 0) != 0) env.push_back(var);
    }
    env.push_back("NEKO_DEVSERVER_URL=" + serverUrl);
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const char* argv[] = {NEKO_HEADLESS_HOST, "--realtime", "--until-title", "--frames", "10000000", nullptr};

    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execve(argv[0], const_cast<char**>(argv), envp.data());
        _exit(127);
    }
    close(out[1]);
    Boot boot;
    double seconds = -1;
    if (FILE* text = fdopen(out[0], "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, text)) {
            double s = 0;
            if (std::sscanf(line, "neko_headless: title ready after %lf s", &s) == 1) seconds = s;
        }
        std::fclose(text);
    } else {
        close(out[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return boot;
    boot.seconds = seconds;
    boot.peakMB = double(usage.ru_maxrss) / 1024;
    return boot;
}

void BootToTitle(benchmark::State& state)
{
    devserver::DevServer server(devserver::Options{});
    if (!server.start()) {
        state.SkipWithError("the local game server did not start");
        return;
    }
    double peakMB = 0, seconds = 0;
    for (auto _ : state) {
        const Boot boot = bootOnce(server.baseUrl());
        if (boot.seconds < 0) {
            state.SkipWithError("the headless host did not reach the title");
            break;
        }
        state.SetIterationTime(boot.seconds);
        seconds += boot.seconds;
        peakMB = std::max(peakMB, boot.peakMB);
    }
    server.stop();
    const double each = state.iterations() ? seconds / double(state.iterations()) : 0;
    state.counters["designed_waits_s"] = kDesignedWaits;
    state.counters["work_s"] = each - kDesignedWaits;
    state.counters["ratio_to_waits"] = each / kDesignedWaits;
    state.counters["peak_MB"] = peakMB;
}

BENCHMARK(BootToTitle)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
