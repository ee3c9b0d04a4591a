// The news popup against the local server: the request as sent, the first fill just past the
// view, one row per drag callback at the end without a jump, the badge counts, and the replies
// that fail, are empty or hold rows of the wrong kind.

#include <string>

#include "MapPopupServerTest.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/Menu.h"
#include "library/util/Utils.h"
#include "popups/InformationLayer.h"

namespace {

using coretest::NotificationLog;

class InformationTest : public MapPopupServerTest {
protected:
    void SetUp() override
    {
        MapPopupServerTest::SetUp();
        seedPlayer("");
        sceneBadgeNumber_notification = 2;
        sceneBadgeNumber_information = 4;
        sceneBadgeNumber = 6;
    }
    void seedNews(int count)
    {
        // Newest first on the server: seeded last shows on top.
        for (int i = count; i >= 1; --i)
            adminPost("seed_news", "{\"display_date\":\"2026/12/" + std::to_string(i % 28 + 1) +
                                       "\",\"body\":\"news " + std::to_string(i) + "\\nline two\"}");
    }
    // The next reply of get_information, whatever the table holds.
    void answerNext(int status, const std::string& body)
    {
        std::string escaped;
        for (char c : body) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        adminPost("fault", "{\"count\":1,\"endpoint\":\"get_information.php\",\"status\":" + std::to_string(status) +
                               ",\"body\":\"" + escaped + "\"}");
    }
    InformationLayer* open() { return openAsMap<InformationLayer>(); }
    // Frames until the reply has been handled (the indicator gone) or the time is up.
    bool answered(InformationLayer* popup, NotificationLog& log)
    {
        return pumpUntil([&] { return !popup->getChildByTag(InformationLayer::kLoading) || log.count("11") > 0; });
    }
    static unsigned rows(InformationLayer* popup)
    {
        return popup->getInfoScrollView() ? popup->getInfoScrollView()->getContainer()->getChildrenCount() / 5 : 0;
    }
    std::string lastBody() { return journal("body").back(); }
};

TEST_F(InformationTest, TheFirstFillStopsOnceTheRowsOverflowTheViewAndTheBadgeClears)
{
    seedNews(30);
    NotificationLog log({"11", "16"});
    InformationLayer* popup = open();
    ASSERT_TRUE(answered(popup, log));
    EXPECT_EQ(lastBody(), "udid=" + udid);
    EXPECT_EQ(log.count("16"), 0) << "no loading indicator of the overlay";
    CustomScrollView* list = popup->getInfoScrollView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getViewSize(), engine::Size(510, 602));
    const float viewHeight = list->getViewSize().height;
    const unsigned shown = rows(popup);
    ASSERT_GT(shown, 0u);
    EXPECT_EQ(shown + popup->getPendingInformation()->count(), 30u);
    EXPECT_GT(list->getContentSize().height, viewHeight);
    // One row less would not have overflowed: each row is as tall as the first.
    const float rowHeight = list->getContentSize().height / shown;
    EXPECT_LE(list->getContentSize().height - rowHeight, viewHeight);
    // Shown from the top: the first date is the top child, at the top of the view.
    EXPECT_FLOAT_EQ(list->getContentOffset().y, -(list->getContentSize().height - viewHeight));
    EXPECT_EQ(sceneBadgeNumber_information, 0);
    EXPECT_EQ(sceneBadgeNumber, 2);
}

TEST_F(InformationTest, EachDragCallbackAtTheEndAddsOneRowWithoutAJump)
{
    seedNews(30);
    NotificationLog log({"11"});
    InformationLayer* popup = open();
    ASSERT_TRUE(answered(popup, log));
    CustomScrollView* list = popup->getInfoScrollView();
    engine::Node* first = static_cast<engine::Node*>(list->getContainer()->getChildren()->objectAtIndex(0));
    const engine::Rect view = list->getViewRectInWorld();
    engine::Point finger(view.getMidX(), view.getMinY() + 20);
    harness().touchBegin(1, finger);
    unsigned before = rows(popup);
    int added = 0;
    for (int i = 0; i < 200 && added < 4; ++i) {
        const float y = first->convertToWorldSpace(engine::Point()).y;
        finger.y += 10;
        harness().touchMove(1, finger);
        const unsigned now = rows(popup);
        EXPECT_LE(now, before + 1) << "one row per callback";
        if (now == before + 1) {
            ++added;
            // The finger moved the list by at most its 10 points; the new row below moved nothing.
            const float moved = first->convertToWorldSpace(engine::Point()).y - y;
            EXPECT_GE(moved, -1.f) << i;
            EXPECT_LE(moved, 11.f) << i;
        }
        before = now;
    }
    harness().touchEnd(1, finger);
    EXPECT_EQ(added, 4);
}

TEST_F(InformationTest, AServerErrorPostsTheNetworkErrorAndKeepsTheIndicatorAndTheCount)
{
    seedNews(3);
    answerNext(500, "");
    NotificationLog log({"11"});
    InformationLayer* popup = open();
    ASSERT_TRUE(pumpUntil([&] { return log.count("11") > 0; }));
    run(10);
    EXPECT_NE(popup->getChildByTag(InformationLayer::kLoading), nullptr);
    EXPECT_EQ(popup->getInfoScrollView(), nullptr);
    EXPECT_EQ(sceneBadgeNumber_information, 4);
}

struct BodyCase {
    const char* name;
    const char* body;
    bool list;          // a list view was made
    unsigned rows;      // rows shown
    int information;    // the news count afterwards
};

class InformationBodies : public InformationTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(InformationBodies, ShowWhatTheReplyHolds)
{
    const BodyCase c = GetParam();
    answerNext(200, c.body);
    NotificationLog log({"11"});
    InformationLayer* popup = open();
    ASSERT_TRUE(answered(popup, log));
    EXPECT_EQ(log.count("11"), 0);
    EXPECT_EQ(popup->getChildByTag(InformationLayer::kLoading), nullptr);
    EXPECT_EQ(popup->getInfoScrollView() != nullptr, c.list);
    EXPECT_EQ(rows(popup), c.rows);
    EXPECT_EQ(sceneBadgeNumber_information, c.information);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, InformationBodies,
    ::testing::Values(BodyCase{"empty", "", false, 0, 4}, BodyCase{"emptyList", "[]", true, 0, 0},
                      BodyCase{"wrongKindsSkipped", R"([{"display_date":"a","body":"x"},5,"s",{"body":"y"}])", true, 2, 0},
                      BodyCase{"notJson", "news!", true, 0, 4}),
    [](const ::testing::TestParamInfo<BodyCase>& i) { return std::string(i.param.name); });

TEST_F(InformationTest, ARowWithoutItsKeysKeepsItsSpacersAndLine)
{
    answerNext(200, R"([{}])");
    NotificationLog log({"11"});
    InformationLayer* popup = open();
    ASSERT_TRUE(answered(popup, log));
    engine::Node* container = popup->getInfoScrollView()->getContainer();
    ASSERT_EQ(container->getChildrenCount(), 5u);
    auto* line = dynamic_cast<engine::Sprite*>(container->getChildren()->lastObject());
    EXPECT_TRUE(shows(line, "tuchi_line.png"));
    // A column from the top: each block's top at the bottom of the one before.
    float top = popup->getInfoScrollView()->getContentSize().height;
    for (engine::Object* o : *container->getChildren()) {
        const engine::Rect b = static_cast<engine::Node*>(o)->boundingBox();
        EXPECT_NEAR(b.getMaxY(), top, 1e-3);
        EXPECT_NEAR(b.getMinX(), 0, 1e-3);
        top = b.getMinY();
    }
}

TEST_F(InformationTest, AnEmptyUdidIsSentAsIs)
{
    engine::UserDefault::getInstance()->setStringForKey("udid", "");
    answerNext(200, "[]");
    NotificationLog log({"11"});
    InformationLayer* popup = open();
    ASSERT_TRUE(answered(popup, log));
    EXPECT_EQ(lastBody(), "udid=");
}

TEST_F(InformationTest, Screenshot)
{
    seedNews(8);
    NotificationLog log({"11"});
    InformationLayer* popup = open();
    ASSERT_TRUE(answered(popup, log));
    shoot("news.png", popup, 0.5f, 0.04f);
}

}  // namespace
