// Sound engine: path resolution and call routing through the recording backend, volume
// clamping, and the SDL2_mixer backend on SDL's dummy audio driver (ids, channels, pause,
// music state, missing and undecodable files).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/FileUtils.h"
#include "engine/sound/MixerSoundBackend.h"
#include "engine/sound/SoundEngine.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A mono 16-bit PCM WAV of `ms` milliseconds.
void writeWav(const fs::path& path, int ms)
{
    const uint32_t rate = 22050;
    // Multiplying before dividing keeps the fraction until the end: 50 ms gives 22050 * 50 / 1000
    // = 1102 samples. The product fits 32 bits for clips up to about 194 seconds.
    const uint32_t samples = rate * static_cast<uint32_t>(ms) / 1000;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    const uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // Copies the value's bytes in memory order, which matches WAV's little-endian fields on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36, plus the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // Length of the format chunk's body, the six fields written next.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second: one channel of two bytes per sample. The next two fields are bytes per
    // sample frame and bits per sample.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
}

// Points the engine at a temporary resource root and swaps in a backend that records calls, so a
// test can compare what it asked for with what the backend received.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "Sounds");
        // Plain text is enough here, because the recorder tests look at paths and calls and not at
        // decoded audio.
        std::ofstream(dir / "Sounds" / "stage_clear.ogg") << "not really ogg";
        FileUtils::getInstance()->resetForTests();
        FileUtils::getInstance()->setResourceRoot(dir.string());
        SoundEngine::getInstance()->resetForTests();
        // The engine takes ownership of the backend; recorder only borrows it, and the downcast
        // relies on setBackend() returning the object just passed in.
        recorder = static_cast<RecordingSoundBackend*>(
            SoundEngine::getInstance()->setBackend(std::make_unique<RecordingSoundBackend>()));
    }
    void TearDown() override
    {
        SoundEngine::getInstance()->resetForTests();
        FileUtils::getInstance()->resetForTests();
    }

    static SoundEngine* sound() { return SoundEngine::getInstance(); }

    testsupport::TempDir temp;
    // Must stay declared after temp, since members are initialised in declaration order and this
    // one reads temp.
    fs::path dir = temp.path();
    RecordingSoundBackend* recorder = nullptr;
};

TEST_F(SoundTest, EffectPlayReachesTheBackendOnceWithItsFullPath)
{
    const unsigned id = sound()->playEffect("Sounds/stage_clear.ogg", false);
    EXPECT_NE(id, 0u);
    const std::string full = (dir / "Sounds" / "stage_clear.ogg").string();
    EXPECT_EQ(recorder->playCount(full, false), 1u);
    EXPECT_EQ(recorder->count("playEffect"), 1u);
    // The whole log holds one entry, so the play caused no other recorded backend call.
    ASSERT_EQ(recorder->calls().size(), 1u);
    EXPECT_EQ(recorder->calls()[0].id, id);
}

TEST_F(SoundTest, PauseAllThenResumeAllPairUp)
{
    const unsigned a = sound()->playEffect("Sounds/stage_clear.ogg", true);
    const unsigned b = sound()->playEffect("Sounds/stage_clear.ogg", false);
    EXPECT_NE(a, b);
    // Drops the two play calls, so the log below holds only the pause and the resume.
    recorder->clear();
    sound()->pauseAllEffects();
    sound()->resumeAllEffects();
    ASSERT_EQ(recorder->calls().size(), 2u);
    EXPECT_EQ(recorder->calls()[0].op, "pauseAllEffects");
    EXPECT_EQ(recorder->calls()[1].op, "resumeAllEffects");
}

TEST_F(SoundTest, MusicCallsAndStateThroughTheEngine)
{
    sound()->playBackgroundMusic("Sounds/stage_clear.ogg", true);
    EXPECT_TRUE(sound()->isBackgroundMusicPlaying());
    sound()->pauseBackgroundMusic();
    // Paused music counts as not playing, the same rule the mixer tests check.
    EXPECT_FALSE(sound()->isBackgroundMusicPlaying());
    sound()->resumeBackgroundMusic();
    EXPECT_TRUE(sound()->isBackgroundMusicPlaying());
    sound()->stopBackgroundMusic();
    EXPECT_FALSE(sound()->isBackgroundMusicPlaying());
    ASSERT_FALSE(recorder->calls().empty());
    EXPECT_EQ(recorder->calls()[0].path, (dir / "Sounds" / "stage_clear.ogg").string());
    EXPECT_TRUE(recorder->calls()[0].loop);
}

TEST_F(SoundTest, EffectsVolumeIsGlobalAndClamped)
{
    // NaN compares false with everything, so a clamp has to handle it on purpose; the expected
    // result is silence, 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, float>> cases = {
        {0.5f, 0.5f}, {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f}, {3.0f, 1.0f}, {nan, 0.0f}};
    for (const auto& c : cases) {
        sound()->setEffectsVolume(c.first);
        EXPECT_FLOAT_EQ(sound()->getEffectsVolume(), c.second) << "set " << c.first;
        // The backend must get the clamped value, not the raw argument: 3.0 arrives as 1.0.
        EXPECT_FLOAT_EQ(recorder->calls().back().volume, c.second);
    }
}

// ---------------------------------------------------------------------------------------------
// SDL2_mixer on the dummy driver

class MixerTest : public SoundTest {
protected:
    // Runs the base set-up first because it creates the Sounds directory that the clips are
    // written to.
    void SetUp() override
    {
        SoundTest::SetUp();
        // Must be set before open(), as SDL picks its audio driver when audio is initialised.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        mixer = MixerSoundBackend::open();
        // Skipping in SetUp also skips the test body, but TearDown still runs, with mixer null.
        if (!mixer) GTEST_SKIP() << "SDL2_mixer can't open the dummy audio driver";
        writeWav(dir / "Sounds" / "long.wav", 3000);
        writeWav(dir / "Sounds" / "short.wav", 50);
        // Starts with the Ogg page marker but has no valid page behind it.
        std::ofstream(dir / "Sounds" / "broken.ogg") << "OggS but not a stream at all";
    }
    void TearDown() override
    {
        // Closes the mixer while the engine state and the clip files are still in place.
        mixer.reset();
        SoundTest::TearDown();
    }

    std::string path(const char* name) const { return (dir / "Sounds" / name).string(); }

    // Polls cond for up to two seconds.
    template <class F>
    static bool eventually(F cond)
    {
        for (int i = 0; i < 400; ++i) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last check after the final sleep, so a condition that came true during it still
        // counts.
        return cond();
    }

    std::unique_ptr<MixerSoundBackend> mixer;
};

TEST_F(MixerTest, LoopedEffectPlaysUntilStoppedAndPausesByItsId)
{
    const unsigned id = mixer->playEffect(path("long.wav"), true);
    ASSERT_NE(id, 0u);
    // Channels count from 0 and -1 means the id has no channel, so 0 is a valid result here.
    ASSERT_GE(mixer->channelOf(id), 0);
    mixer->pauseEffect(id);
    EXPECT_TRUE(mixer->isEffectPaused(id));
    mixer->resumeEffect(id);
    EXPECT_FALSE(mixer->isEffectPaused(id));
    mixer->pauseAllEffects();
    EXPECT_TRUE(mixer->isEffectPaused(id));
    mixer->resumeAllEffects();
    EXPECT_FALSE(mixer->isEffectPaused(id));
    mixer->stopEffect(id);
    EXPECT_EQ(mixer->channelOf(id), -1);
    mixer->stopEffect(id);  // again: harmless
}

TEST_F(MixerTest, StaleIdNeverStopsTheSoundThatReusedItsChannel)
{
    const unsigned first = mixer->playEffect(path("long.wav"), true);
    const int channel = mixer->channelOf(first);
    ASSERT_GE(channel, 0);
    mixer->stopEffect(first);
    const unsigned second = mixer->playEffect(path("long.wav"), true);
    // Ids must differ even though the channel is the same; that is what lets the backend tell an
    // old id from the sound now playing.
    ASSERT_NE(second, first);
    ASSERT_EQ(mixer->channelOf(second), channel) << "the freed channel is taken again";
    mixer->stopEffect(first);
    mixer->pauseEffect(first);
    // Had the old id been resolved by channel alone, the calls above would have stopped or paused
    // the second sound.
    EXPECT_EQ(mixer->channelOf(second), channel);
    EXPECT_FALSE(mixer->isEffectPaused(second));
    mixer->stopAllEffects();
    EXPECT_EQ(mixer->channelOf(second), -1);
}

TEST_F(MixerTest, MissingUndecodableAndUnknownAreHarmless)
{
    for (const char* name : {"missing.ogg", "broken.ogg"}) {
        SCOPED_TRACE(name);
        mixer->preloadEffect(path(name));
        const unsigned id = mixer->playEffect(path(name), false);
        // A failed play still returns a nonzero id, so only channelOf() shows that nothing is
        // playing.
        EXPECT_NE(id, 0u);
        EXPECT_EQ(mixer->channelOf(id), -1);
        mixer->stopEffect(id);
        mixer->unloadEffect(path(name));
        mixer->playMusic(path(name), true);
        EXPECT_FALSE(mixer->isMusicPlaying());
    }
    // Ids with no playing sound behind them, 0 included, must be ignored by stop, pause and
    // resume.
    mixer->stopEffect(987654u);
    mixer->pauseEffect(0u);
    mixer->resumeEffect(42u);
}

TEST_F(MixerTest, OneShotEffectEndsOnItsOwnAndUnloadStopsIt)
{
    const unsigned once = mixer->playEffect(path("short.wav"), false);
    ASSERT_GE(mixer->channelOf(once), 0);
    // The clip ends as the audio device consumes it, not on this thread, so the test polls instead
    // of checking once.
    EXPECT_TRUE(eventually([&] { return mixer->channelOf(once) == -1; }));

    const unsigned looped = mixer->playEffect(path("long.wav"), true);
    ASSERT_GE(mixer->channelOf(looped), 0);
    mixer->unloadEffect(path("long.wav"));
    // Checked without polling: the sound must already be off its channel when unloadEffect()
    // returns.
    EXPECT_EQ(mixer->channelOf(looped), -1);
}

TEST_F(MixerTest, MusicStateFollowsPlayPauseResumeStopAndItsEnd)
{
    mixer->playMusic(path("long.wav"), true);
    EXPECT_TRUE(mixer->isMusicPlaying());
    mixer->pauseMusic();
    EXPECT_FALSE(mixer->isMusicPlaying());
    mixer->resumeMusic();
    EXPECT_TRUE(mixer->isMusicPlaying());
    mixer->stopMusic();
    EXPECT_FALSE(mixer->isMusicPlaying());

    // Not looped, unlike the first piece, so the state has to change with no stop call.
    mixer->playMusic(path("short.wav"), false);
    EXPECT_TRUE(mixer->isMusicPlaying());
    EXPECT_TRUE(eventually([&] { return !mixer->isMusicPlaying(); })) << "a one-shot piece ends by itself";
}

}  // namespace
