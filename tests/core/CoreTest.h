#pragma once
// Fixture for the application core's data side: the engine without drawing, the core's globals
// put back to their load state around every test (the harness's reset does it after each), a
// Java side that answers the app version and an uptime the test moves, and helpers to watch
// notifications and to run frames until a reply.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CurrentDate.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/StageGate.h"
#include "core/VeskHttpClient.h"
#include "core/VeskTimer.h"
#include "engine/base/Array.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Time.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "library/values/CCScore.h"
#include "platform/desktop/JavaRegistry.h"
#include "support/EngineTest.h"

namespace coretest {

// Records the posts of the given names, in order, with their objects' text when they carry one.
class NotificationLog : public engine::Object {
public:
    struct Post {
        std::string name;
        engine::Object* object;
        std::string objectText;
    };

    explicit NotificationLog(std::vector<std::string> names) : m_names(std::move(names))
    {
        for (const std::string& n : m_names) {
            // One observer per name: a small forwarding object knows which name it heard.
            auto* f = new Forward(this, n);
            engine::NotificationCenter::getInstance()->addObserver(f, engine::sel(&Forward::heard), n);
            m_forwards.push_back(f);
        }
    }
    ~NotificationLog() override
    {
        for (Forward* f : m_forwards) {
            engine::NotificationCenter::getInstance()->removeAllObservers(f);
            f->release();
        }
    }

    const std::vector<Post>& posts() const { return m_posts; }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const Post& p : m_posts) n += p.name == name;
        return n;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Post& p : m_posts) out.push_back(p.name);
        return out;
    }
    void clear() { m_posts.clear(); }

private:
    struct Forward : engine::Object {
        Forward(NotificationLog* log, std::string name) : log(log), name(std::move(name)) {}
        void heard(engine::Object* object)
        {
            auto* s = dynamic_cast<engine::String*>(object);
            log->m_posts.push_back({name, object, s ? s->str() : std::string()});
        }
        NotificationLog* log;
        std::string name;
    };

    std::vector<std::string> m_names;
    std::vector<Forward*> m_forwards;
    std::vector<Post> m_posts;
};

class CoreTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        initializeGlobalState();  // what the game's start-up does first
        resetCoreState();
        uptime() = 1000;
        platform::desktop::JavaRegistry* java = platform::desktop::JavaRegistry::getInstance();
        java->resetForTests();
        java->registerStaticMethod("helper/JniHelper", "getAppVersion", "()Ljava/lang/String;",
                                   [](const platform::JavaArgs&) {
                                       return platform::JavaValue::string(javaAppVersion());
                                   });
        java->registerStaticMethod("helper/JniHelper", "getSystemUptime", "()J",
                                   [](const platform::JavaArgs&) { return platform::JavaValue::longValue(uptime()); });
        const char* tz = std::getenv("TZ");
        m_hadTimeZone = tz != nullptr;
        m_timeZone = tz ? tz : "";
        engine::timeutil::setTimeZone("UTC");
    }

    void TearDown() override
    {
        resetCoreState();
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
        engine::timeutil::setTimeZone(m_hadTimeZone ? m_timeZone.c_str() : nullptr);
        EngineLogicTest::TearDown();
    }

    // The game's state as a new process finds it (its files stay): the resets that the core's
    // globals and singletons registered where they are defined.
    static void resetCoreState()
    {
        engine::ResettableState::resetStage(engine::ResettableState::kClients);
        javaAppVersion() = "1.6";
    }

    static int64_t& uptime()
    {
        static int64_t value = 1000;
        return value;
    }
    static std::string& javaAppVersion()
    {
        static std::string value = "1.6";
        return value;
    }

    // A game clock at `epoch` seconds now; later moves of uptime() move it on.
    static void setClock(int64_t epoch)
    {
        engine::safeRelease(currentDate);
        currentDate = new CurrentDate(epoch);
    }
    static void advanceClock(int64_t seconds) { uptime() += seconds; }

    static std::string writable(const std::string& name) { return engine::FileUtils::getInstance()->getWritablePath() + name; }
    static engine::Dictionary* readPlist(const std::string& name)
    {
        return engine::FileUtils::getInstance()->dictionaryWithContentsOfFile(writable(name));
    }
    static bool fileExists(const std::string& name)
    {
        return engine::FileUtils::getInstance()->isFileExist(writable(name));
    }

    // A game-server POST (autoreleased) to `file` under the server base, tagged as the game tags
    // it (the file name without ".php").
    static engine::HttpRequest* gameRequest(const std::string& file, const std::string& body)
    {
        auto* r = engine::HttpRequest::create();
        r->setUrl(quilloryServerURL + "/" + file);
        r->setTag(file.substr(0, file.size() - 4));
        r->setRequestType(engine::HttpRequest::kHttpPost);
        r->setRequestData(body.data(), body.size());
        return r;
    }

    // A user info made from JSON text, installed as `userInfo`.
    static CCDictionaryNoCheat* installUserInfo(const std::string& json);

    // Runs frames until `done` holds or the time runs out (replies arrive on frames).
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step(1.f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames for a while, for checks that something does not happen.
    static void pumpFor(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            step(1.f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    // The zone the process had, put back after each test.
    bool m_hadTimeZone = false;
    std::string m_timeZone;
};

}  // namespace coretest

using coretest::CoreTest;
using coretest::NotificationLog;
