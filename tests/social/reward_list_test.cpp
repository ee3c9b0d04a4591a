// The reward list: one row per present under two headings, first present on top, long rows on
// two lines, opened scrolled to its top.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SocialTest.h"
#include "engine/labels/LabelAtlas.h"
#include "engine/labels/LabelTTF.h"
#include "engine/views/ScrollView.h"
#include "library/util/Utils.h"
#include "social/RewardLayer.h"
#include "support/SceneTest.h"

namespace {

// One row of the list as the container holds it.
struct Row {
    engine::LabelTTF* label;
    engine::Node* ga;
    engine::LabelAtlas* count;
    engine::Node* suffix;
};

class RewardList : public socialtest::SocialFixture<SceneTest> {
protected:
    RewardLayer* open(const std::string& presentsJson)
    {
        auto* presents = presentsJson.empty()
                             ? nullptr
                             : dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(presentsJson));
        auto* popup = new RewardLayer();
        EXPECT_TRUE(popup->init(presents));
        popup->setPosition(engine::Point(320, 568));
        scene->addChild(popup);
        popup->release();
        popup->show(nullptr, false);
        step();
        for (engine::Object* o : *tavishe::getAllNodesFromRoot(popup))
            if (auto* s = dynamic_cast<engine::ScrollView*>(o)) scroll = s;
        return popup;
    }
    // The rows, top to bottom (the container holds them last present first).
    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        engine::Array* children = scroll->getContainer()->getChildren();
        const unsigned n = children ? children->count() : 0;
        for (unsigned i = 0; i + 2 < n; i += 4)
            out.insert(out.begin(), Row{dynamic_cast<engine::LabelTTF*>(children->objectAtIndex(i)),
                                        dynamic_cast<engine::Node*>(children->objectAtIndex(i + 1)),
                                        dynamic_cast<engine::LabelAtlas*>(children->objectAtIndex(i + 2)),
                                        dynamic_cast<engine::Node*>(children->objectAtIndex(i + 3))});
        return out;
    }
    engine::ScrollView* scroll = nullptr;
};

TEST_F(RewardList, TheFirstPresentIsOnTopAndALongRowTakesTwoLines)
{
    RewardLayer* popup = open(R"([{"name":"matatabi","num":10},{"name":"ticket","num":12}])");
    ASSERT_NE(scroll, nullptr);
    const std::vector<Row> list = rows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].label->getString(), "またたび");
    EXPECT_EQ(list[1].label->getString(), "キャットキャッチャーチケット");
    EXPECT_GT(list[0].label->boundingBox().getMinY(), list[1].label->boundingBox().getMaxY());
    EXPECT_EQ(list[0].count->getString(), "10");
    EXPECT_EQ(list[1].count->getString(), "12");

    const float limit = popup->getContentSize().width - 100;
    // The short row stays on one line: the count follows "ga.png".
    EXPECT_LE(list[0].count->boundingBox().getMaxX(), limit);
    EXPECT_FLOAT_EQ(list[0].count->boundingBox().getMinX(), list[0].ga->boundingBox().getMaxX());
    // The long row passes the limit, so its count sits under the label, the suffix after it.
    EXPECT_GT(list[1].ga->boundingBox().getMaxX() + list[1].count->getContentSize().width, limit);
    EXPECT_FLOAT_EQ(list[1].count->boundingBox().getMinX(), list[1].label->boundingBox().getMinX());
    EXPECT_FLOAT_EQ(list[1].count->boundingBox().getMaxY(), list[1].label->boundingBox().getMinY());
    EXPECT_FLOAT_EQ(list[1].suffix->boundingBox().getMinX(), list[1].count->boundingBox().getMaxX());
    EXPECT_FLOAT_EQ(list[1].suffix->boundingBox().getMinY(), list[1].count->boundingBox().getMinY());
    // The wrapped row counts its label twice in the content height.
    const float headings = 100 + 50 + 40;  // two gaps of 50 and the two heading pictures
    EXPECT_FLOAT_EQ(scroll->getContainer()->getContentSize().height,
                    headings + 10 + list[0].label->getContentSize().height + 10 +
                        2 * list[1].label->getContentSize().height);
}

TEST_F(RewardList, OpensAtItsTopAlsoWhenShorterThanTheView)
{
    open(R"([{"name":"osakana","num":3}])");
    const float content = scroll->getContainer()->getContentSize().height;
    ASSERT_LT(content, scroll->getViewSize().height);
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, scroll->getViewSize().height - content);
    // The content's top meets the view's top.
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y + content, scroll->getViewSize().height);
}

TEST_F(RewardList, CountsAndNamesShowAsRead)
{
    open(R"([{"name":"catfood","num":"3"},{"name":"ball","num":2.9},{"name":"life","num":-1},7,{"name":"nezumi"}])");
    const std::vector<Row> list = rows();
    ASSERT_EQ(list.size(), 4u);  // an element that is no object is no present
    const char* counts[] = {"3", "2", "0", "0"};
    const char* labels[] = {"キャットフード", "ボール", "", "ねずみ"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].count->getString(), counts[i]) << i;
        EXPECT_EQ(list[i].label->getString(), labels[i]) << i;
    }
    // An empty label still leaves its row's connector 10 units in.
    EXPECT_FLOAT_EQ(list[2].ga->boundingBox().getMinX(), 40 + 10);
}

TEST_F(RewardList, WithoutPresentsOnlyTheHeadingsShow)
{
    for (const char* json : {"", "[]"}) {
        open(json);
        EXPECT_EQ(scroll->getContainer()->getChildren()->count(), 2u) << json;
        EXPECT_EQ(RewardLayer::kCloseButtonTag, 300);
    }
}

}  // namespace
