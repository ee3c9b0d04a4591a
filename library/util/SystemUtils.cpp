/*
 * Free helpers that read the clock, split times into parts, step an object through time, reduce
 * ratios, draw random colours and answer questions about the device and paths. The two device
 * checks ask the GL view on their first call and keep the answers in file-level variables. Later
 * calls read the stored values until resetDeviceChecksForTests puts back the not-asked mark.
 */
#include <sys/time.h>

#include <ctime>

#include "engine/data/FileUtils.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/sprites/Animation.h"
#include "library/util/Utils.h"

using namespace engine;

namespace tavishe {

namespace {
// Remembered device answers; -2 means not asked yet.
int g_tegra3 = -2;
int g_stencilBits = -2;
}  // namespace

double millisecondNow()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // Seconds become double before the multiplication, so the product cannot overflow an integer;
    // 2 s and 500 us give 2000.5.
    return static_cast<double>(tv.tv_sec) * 1000.0 + static_cast<double>(tv.tv_usec) / 1000.0;
}

void getNowDate(int* year, int* month, int* day, int* hour, int* minute, int* second)
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the two offsets.
    if (year) *year = local.tm_year + 1900;
    if (month) *month = local.tm_mon + 1;
    if (day) *day = local.tm_mday;
    if (hour) *hour = local.tm_hour;
    if (minute) *minute = local.tm_min;
    if (second) *second = local.tm_sec;
}

void minsecdecFromFloatTime(float seconds, int* min, int* sec, int* hundredths)
{
    // The cast drops the fraction, which then yields the hundredths: 75.5 gives 1, 15 and 50.
    const int whole = static_cast<int>(seconds);
    if (min) *min = whole / 60;
    if (sec) *sec = whole % 60;
    if (hundredths) *hundredths = static_cast<int>((seconds - static_cast<float>(whole)) * 100);
}

void minsecdecFromIntTime(int value, int* min, int* sec, int* hundredthsOut)
{
    if (value < 0) return;
    // 6000 hundredths make a minute: 7550 gives 1, 15 and 50.
    if (min) *min = value / 6000;
    if (sec) *sec = (value % 6000) / 100;
    if (hundredthsOut) *hundredthsOut = value % 100;
}

void updateBySeconds(Object* object, float seconds)
{
    if (!object) return;
    constexpr double kStep = 0.017;
    // Left-overs below this are rounding, not time.
    constexpr double kEpsilon = 1e-6;
    double left = seconds;
    if (left < kStep) left = kStep;  // one whole step even for less time
    while (left > kEpsilon) {
        // 0.04 s runs as updates of 0.017, 0.017 and 0.006.
        const double step = left < kStep ? left : kStep;
        object->update(static_cast<float>(step));
        left -= step;
    }
}

void updateUntil(Object* object, float seconds) { updateBySeconds(object, seconds); }

int getGCD(int a, int b)
{
    // Euclid's algorithm: 12 and 18 become (18, 12), (12, 6), (6, 0) and give 6. With b at 0 the
    // loop is skipped and a comes back as it is.
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

void getRatio(int a, int b, int* x, int* y)
{
    const int gcd = getGCD(a, b);
    // 0 : 0 has no divisor; without this check it would divide by zero.
    if (x) *x = gcd ? a / gcd : 0;
    if (y) *y = gcd ? b / gcd : 0;
}

Color3B colorAtRandom()
{
    auto channel = [] {
        return static_cast<uint8_t>(static_cast<double>(random::rand()) / RAND_MAX * 255.0);
    };
    // Separate statements fix the order of the draws; C++ leaves the order of constructor
    // arguments open.
    const uint8_t r = channel();
    const uint8_t g = channel();
    const uint8_t b = channel();
    return Color3B(r, g, b);
}

AnimationFrame* createAnimationFrame(SpriteFrame* spriteFrame, float delayUnits, Dictionary* userInfo)
{
    return AnimationFrame::create(spriteFrame, delayUnits, userInfo);
}

bool checkIsTegra3()
{
    if (g_tegra3 == -2) {
        GLView* view = Director::getInstance()->getOpenGLView();
        g_tegra3 = view && view->getRendererString().find("NVIDIA Tegra 3") != std::string::npos ? 1 : 0;
    }
    return g_tegra3 == 1;
}

int getStencilBits()
{
    if (g_stencilBits == -2) {
        GLView* view = Director::getInstance()->getOpenGLView();
        // -1 differs from the not-asked mark -2, so a missing view is remembered as an answer too.
        g_stencilBits = view ? view->getStencilBits() : -1;
    }
    return g_stencilBits;
}

bool checkStencilBits() { return getStencilBits() != -1; }

std::string getWritablePath()
{
    // The engine answers with a folder (it makes one if it has to); a few tries at most, so a
    // platform that cannot answer never hangs the caller.
    std::string path;
    for (int attempt = 0; attempt < 3 && path.empty(); ++attempt) path = FileUtils::getInstance()->getWritablePath();
    return path;
}

std::string getFileNameFromPath(const std::string& path)
{
    // A backslash wins even when a slash follows it: a\b/c gives b/c.
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace detail {
void resetDeviceChecksForTests()
{
    g_tegra3 = -2;
    g_stencilBits = -2;
}
}  // namespace detail

}  // namespace tavishe
