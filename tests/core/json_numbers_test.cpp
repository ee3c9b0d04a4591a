// One table of number texts through every JSON reader of a server reply or request body: the
// engine's reader, the game's converter, and the local server (its parser, and over HTTP, where
// a refused body gets an error and the server goes on answering).

#include <httplib.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "CoreTest.h"
#include "core/CCJson.h"
#include "devserver/DevServer.h"
#include "devserver/Json.h"
#include "engine/data/Json.h"

namespace {

struct NumberCase {
    const char* text;
    std::optional<double> value;  // nothing: the document is refused
};

// Each of these crashed rapidjson's full-precision mode, read back a wrong value or NaN, or is
// an edge of exact rounding.
const NumberCase kNumbers[] = {
    {"0.0000000000000000000000000000001e-322", 0.0},
    {"0.00000000000000000000000", 0.0},
    {"0e308", 0.0},
    {"12e308", std::nullopt},
    {"2e308", std::nullopt},
    {"-2e308", std::nullopt},
    {"1.7976931348623159e308", std::nullopt},
    {"1.7976931348623157e308", DBL_MAX},
    {"0.184467440737095516159", 0.184467440737095516159},
    {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    {"2.4703282292062327e-324", 0.0},  // just below half the smallest subnormal
    {"1e-400", 0.0},
    {"-1e-400", -0.0},
    // Exactly halfway between 1 and the next double rounds to even; one digit more rounds up.
    {"1.00000000000000011102230246251565404236316680908203125", 1.0},
    {"1.000000000000000111022302462515654042363166809082031250000001", 1.0000000000000002},
    {"9007199254740993", 9007199254740992.0},
    {"1234567", 1234567.0},
    {"-0.5", -0.5},
    {"1735000001", 1735000001.0},
};

std::string memberText(const NumberCase& c) { return std::string(R"({"life_num":)") + c.text + "}"; }

class CoreJsonNumbers : public CoreTest {};

}  // namespace

TEST_F(CoreJsonNumbers, EngineReaderAndGameConverterTakeOrRefuseEachNumber)
{
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.text);
        auto doc = engine::JsonDocument::parse(std::string("[") + c.text + "]");
        engine::Object* converted = tavishe2::CCJson::JSONObjectWithString(std::string("[") + c.text + "]");
        if (!c.value) {
            EXPECT_FALSE(doc);
            EXPECT_EQ(converted, nullptr);
            EXPECT_EQ(tavishe2::CCJson::JSONObjectWithString(memberText(c)), nullptr);
            continue;
        }
        ASSERT_TRUE(doc);
        const double read = doc->root()->itemAt(0)->doubleValue();
        EXPECT_EQ(read, *c.value);
        EXPECT_EQ(std::signbit(read), std::signbit(*c.value));
        auto* array = dynamic_cast<engine::Array*>(converted);
        ASSERT_NE(array, nullptr);
        auto* number = dynamic_cast<engine::Double*>(array->firstObject());
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->getValue(), *c.value);
    }
}

TEST_F(CoreJsonNumbers, LocalServerTakesOrRefusesEachNumberAndStaysUp)
{
    devserver::DevServer server(devserver::Options{});
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    auto seeded = client.Post("/admin/seed_user", "{}", "application/json");
    ASSERT_TRUE(seeded);
    devserver::json::Doc seed;
    ASSERT_TRUE(devserver::json::parse(seeded->body, seed));
    const std::string udid = devserver::json::text(seed, "udid");
    ASSERT_FALSE(udid.empty());

    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.text);
        devserver::json::Doc parsed;
        const bool ok = devserver::json::parse(memberText(c), parsed);
        EXPECT_EQ(ok, c.value.has_value());
        if (ok && c.value) {
            EXPECT_EQ(parsed["life_num"].GetDouble(), *c.value);
        }

        const std::string body = "json={\"udid\":\"" + udid + "\",\"life_num\":" + c.text + "}";
        auto res = client.Post((server.basePath() + "update_user_info.php").c_str(), body,
                               "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << "the server went down";
        if (!c.value) {
            EXPECT_EQ(res->status, 400);
            continue;
        }
        ASSERT_EQ(res->status, 200) << res->body;
        devserver::json::Doc reply;
        ASSERT_TRUE(devserver::json::parse(res->body, reply)) << res->body;
        ASSERT_TRUE(reply.IsArray() && !reply.Empty() && reply[0].HasMember("life_num")) << res->body;
        EXPECT_EQ(reply[0]["life_num"].GetDouble(), *c.value) << res->body;
    }
    auto after = client.Post((server.basePath() + "get_user_info.php").c_str(), "udid=" + udid,
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    server.stop();
}
