#pragma once
// A console reporter that also keeps each benchmark's time per iteration, for the ratio lines a
// benchmark prints at the end. With repetitions the median stands for the benchmark, whether the
// single runs are shown or only the aggregates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

class RunTimes : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the library's own reporter does by default.
    RunTimes() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.run_type == Run::RT_Iteration) {
                if (r.iterations > 0) {
                    m_single[key(r)].push_back(seconds);
                    for (const auto& [name, c] : r.counters) m_singleCounters[key(r) + "@" + name].push_back(c.value);
                }
            } else if (r.aggregate_name == "median") {
                m_median[key(r)] = seconds;
                for (const auto& [name, c] : r.counters) m_medianCounters[key(r) + "@" + name] = c.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of the benchmark of that name (as given to Name(), with its
    // arguments), or 0 when it did not run.
    double seconds(const std::string& name) const { return medianOf(m_median, m_single, name); }

    // That benchmark's counter of that name (the median when repeated), or 0.
    double counter(const std::string& name, const std::string& counterName) const
    {
        return medianOf(m_medianCounters, m_singleCounters, name + "@" + counterName);
    }

    // "a / b = 1.23", or a note that one of them did not run.
    std::string ratio(const std::string& a, const std::string& b) const
    {
        const double ta = seconds(a), tb = seconds(b);
        if (ta <= 0 || tb <= 0) return "not measured (" + std::string(ta <= 0 ? a : b) + " did not run)";
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", ta / tb);
        return text;
    }

private:
    static double medianOf(const std::map<std::string, double>& medians,
                           const std::map<std::string, std::vector<double>>& singles, const std::string& key)
    {
        if (auto m = medians.find(key); m != medians.end()) return m->second;
        auto s = singles.find(key);
        if (s == singles.end() || s->second.empty()) return 0;
        std::vector<double> v = s->second;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }

    static std::string key(const Run& r)
    {
        return r.run_name.args.empty() ? r.run_name.function_name : r.run_name.function_name + "/" + r.run_name.args;
    }

    std::map<std::string, std::vector<double>> m_single;
    std::map<std::string, double> m_median;
    // Keyed "benchmark@counter".
    std::map<std::string, std::vector<double>> m_singleCounters;
    std::map<std::string, double> m_medianCounters;
};

}  // namespace bench
