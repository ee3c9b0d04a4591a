#pragma once
// Catches the engine's log lines ("tag: message") for as long as it lives, in place of stderr.
// Worker threads log too, so the lines are guarded.

#include <mutex>
#include <string>
#include <vector>

#include "engine/data/Log.h"

namespace testsupport {

class LogCapture {
public:
    struct Line {
        engine::LogPriority priority;
        std::string text;  // "tag: message"
    };

    LogCapture()
    {
        engine::setLogSink([this](engine::LogPriority priority, const char* tag, const char* message) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back({priority, std::string(tag) + ": " + message});
        });
    }
    ~LogCapture() { engine::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Line& l : lines()) out.push_back(l.text);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

}  // namespace testsupport
