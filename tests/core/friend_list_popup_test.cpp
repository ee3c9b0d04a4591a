// The friend list popup over the scriptable wrapper: what it asks the Graph API for, when the
// answer counts, friends' pictures downloaded once per run and handed over as textures, the
// downloads abandoned by a dismiss, and the pictures' textures rebuilt with a new GL context.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FacebookFixture.h"
#include "core/facebook/FriendLstPopup.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/GL.h"
#include "engine/testing/FakeHttpTransport.h"
#include "engine/nodes/Scene.h"
#include "engine/textures/Image.h"

namespace {

using Outcome = platform::desktop::FacebookStandIn::Outcome;

// Replaces the popup's hooks with recorders. Each icon holds a reference to its texture, so a test
// can inspect it later whatever the popup does with its own.
class TestFriendPopup : public FriendLstPopup {
public:
    struct Icon {
        std::string tag;
        engine::Ref<engine::Texture> texture;
        std::string friendId;
    };
    static TestFriendPopup* create(unsigned limit)
    {
        auto* p = new TestFriendPopup();
        // Set before init runs, so that getFriendsLimit gives the test's value from the start.
        p->limit = limit;
        return engine::initAutoreleased(p, &TestFriendPopup::init);
    }
    unsigned getFriendsLimit() override { return limit; }
    void onGotFriendLst(engine::Array* friends) override { lists.push_back(friends->count()); }
    void onIconTextureCreated(const char* tag, engine::Texture* texture, engine::Dictionary* record) override
    {
        auto* id = engine::objectForKeyAs<engine::String>(record, "id");
        // A record without an "id" string is stored with an empty friendId, so a missing id fails
        // a comparison and does not crash.
        icons.push_back({tag, engine::Ref<engine::Texture>(texture), id ? id->str() : std::string()});
    }

    unsigned limit = 5;
    std::vector<unsigned> lists;
    std::vector<Icon> icons;
};

class FriendListPopup : public coretest::FacebookFixture<CoreTest> {
protected:
    bool needsGL() const override { return true; }
    void SetUp() override
    {
        FacebookFixture::SetUp();
        // The switch is global and tests change it, so its value is saved here and put back in
        // TearDown; otherwise one test would decide which fields the next one asks for.
        savedIconSwitch = isFriendIconIsMyVezu;
        root = engine::Scene::create();
        director()->runWithScene(root);
        step();
        fb().setLoggedIn(true);
        transport = engine::FakeHttpTransport::install();
        transport->setDefaultReply({200, "", pngBytes(), "", 0});
    }
    void TearDown() override
    {
        // Transfers must end before the fixture is taken down, so that none finishes while its
        // surroundings are disappearing.
        engine::HttpClient::getInstance()->waitUntilIdle();
        isFriendIconIsMyVezu = savedIconSwitch;
        FacebookFixture::TearDown();
    }

    // A small picture as a download would bring it.
    static std::string pngBytes()
    {
        // Encoded once per process; later calls return the kept bytes without touching the image
        // code or the disk.
        static std::string bytes;
        if (!bytes.empty()) return bytes;
        std::vector<unsigned char> pixels(8 * 8 * 4, 200);
        auto image = engine::adoptRef(new engine::Image());
        image->initWithRawData(pixels.data(), pixels.size(), 8, 8);
        // The picture goes through a file because saveToFile does the encoding, and the encoded
        // bytes are what a download delivers.
        const std::string path = writable("friend_picture_fixture.png");
        image->saveToFile(path, false);
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return bytes;
    }

    TestFriendPopup* shownPopup(unsigned limit = 50)
    {
        TestFriendPopup* p = TestFriendPopup::create(limit);
        root->addChild(p);
        p->show(nullptr, false);
        step();
        // EXPECT rather than ASSERT, because googletest's ASSERT macros cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(p->getIsShowing());
        return p;
    }
    // The friend list with pictures at the given addresses.
    static void friendsWithPictures(const std::vector<std::pair<std::string, std::string>>& idAndUrl)
    {
        // Ids and addresses are pasted in without escaping, so they must not contain quotes or
        // backslashes.
        std::string json = R"({"data":[)";
        for (size_t i = 0; i < idAndUrl.size(); ++i) {
            if (i) json += ",";
            json += R"({"id":")" + idAndUrl[i].first + R"(","first_name":"F","last_name":"L","picture":{"data":{"url":")" +
                    idAndUrl[i].second + R"("}}})";
        }
        json += "]}";
        fb().setGraphAnswer("me/friends", json);
    }
    bool waitForIcons(TestFriendPopup* p, size_t n)
    {
        // Returns false if the icons have not come when the time runs out, so callers assert on it
        // before they index `icons`.
        return pumpUntil([&] { return p->icons.size() >= n; }, 5000);
    }

    engine::Scene* root = nullptr;
    engine::FakeHttpTransport* transport = nullptr;
    bool savedIconSwitch = true;
};

TEST_F(FriendListPopup, AsksForTheFieldsAndTheLimitOfThePopup)
{
    struct Case {
        unsigned limit;
        bool catIcons;
        const char* parameters;
    };
    const Case cases[] = {
        {5, true, "fields:first_name,last_name@limit:5"},
        {50, true, "fields:first_name,last_name@limit:50"},
        {5, false, "fields:first_name,last_name,picture.width(100).height(100)@limit:5"},
    };
    for (const Case& c : cases) {
        isFriendIconIsMyVezu = c.catIcons;
        TestFriendPopup* p = TestFriendPopup::create(c.limit);
        // The popup is neither shown nor in the scene: asking needs only a login, while showing
        // matters when the answer arrives.
        p->fbFriends(nullptr);
        const auto* sent = fb().lastRequest("api");
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->args, (std::vector<std::string>{"me/friends", c.parameters}));
    }
    fb().setLoggedIn(false);
    // Counted first because the cases above have already sent requests; only the difference
    // matters.
    const size_t before = fb().requests().size();
    TestFriendPopup::create(5)->fbFriends(nullptr);
    EXPECT_EQ(fb().requests().size(), before) << "nothing is asked for while logged out";
}

TEST_F(FriendListPopup, TheListCountsOnlyWhileThePopupShows)
{
    fb().setFriends({{"f1", "A", "a"}, {"f2", "B", "b"}, {"f3", "C", "c"}});
    // In the scene but never shown, so the answer arrives and is dropped without calling the hook.
    TestFriendPopup* hidden = TestFriendPopup::create(50);
    root->addChild(hidden);
    hidden->fbFriends(nullptr);
    step();
    EXPECT_TRUE(hidden->lists.empty());

    // Three friends are set up and the limit is 2, so the hook sees a list of 2.
    TestFriendPopup* p = shownPopup(2);
    p->fbFriends(nullptr);
    step();
    EXPECT_EQ(p->lists, std::vector<unsigned>{2});

    // A failed list calls no hook.
    fb().setGraphOutcome("me/friends", Outcome::Fail);
    p->fbFriends(nullptr);
    step();
    EXPECT_EQ(p->lists.size(), 1u);
}

TEST_F(FriendListPopup, APictureIsDownloadedOncePerRun)
{
    isFriendIconIsMyVezu = false;
    // Pictures stay cached across popups for the whole run, so each test uses addresses of its
    // own. A shared one could already be cached and upset the transfer counts.
    const std::string urlA = "http://pictures.test/once-a.png";
    const std::string urlB = "http://pictures.test/once-b.png";
    friendsWithPictures({{"f1", urlA}, {"f2", urlB}});
    TestFriendPopup* p = shownPopup();
    p->fbFriends(nullptr);
    step();
    ASSERT_EQ(p->lists, std::vector<unsigned>{2});
    ASSERT_NE(p->getFriendsByPictureUrl(), nullptr);
    EXPECT_EQ(p->getFriendsByPictureUrl()->count(), 2u);

    p->getFriendImage(urlA.c_str(), "icon-1");
    ASSERT_TRUE(waitForIcons(p, 1));
    EXPECT_EQ(p->icons[0].tag, "icon-1");
    EXPECT_EQ(p->icons[0].friendId, "f1");
    ASSERT_TRUE(p->icons[0].texture);
    EXPECT_NE(p->icons[0].texture->getName(), 0u);
    EXPECT_EQ(transport->transferCount(), 1u);
    // The friend's entry leaves the map once its picture has been handed over. That is why the
    // repeated request below finds nobody to answer for.
    EXPECT_EQ(p->getFriendsByPictureUrl()->objectForKey(urlA), nullptr);
    EXPECT_EQ(p->getPendingImageRequests()->count(), 0u);

    // Answered already within this list: no second hook.
    p->getFriendImage(urlA.c_str(), "icon-again");
    run(3);
    EXPECT_EQ(p->icons.size(), 1u);

    // A later popup gets it from the cache, a frame after asking, without a download.
    TestFriendPopup* later = shownPopup();
    // Each popup has its own map from address to friend, so the later one needs its own list
    // before it can ask for a picture, even a cached one.
    later->fbFriends(nullptr);
    step();
    later->getFriendImage(urlA.c_str(), "icon-2");
    // Even a cached picture is not handed over inside the call; the hook runs in the next frame,
    // so callers need not expect it before getFriendImage returns.
    EXPECT_TRUE(later->icons.empty());
    step();
    ASSERT_EQ(later->icons.size(), 1u);
    EXPECT_EQ(later->icons[0].tag, "icon-2");
    EXPECT_EQ(later->icons[0].friendId, "f1");
    EXPECT_EQ(transport->transferCount(), 1u);

    // Nothing for an empty address or tag.
    later->getFriendImage("", "t");
    // urlB is in this popup's map and not yet cached, so only the missing tag holds back a
    // download.
    later->getFriendImage(urlB.c_str(), nullptr);
    run(3);
    EXPECT_EQ(transport->transferCount(), 1u);
}

TEST_F(FriendListPopup, DismissAbandonsDownloadsWithoutTouchingTheirRequests)
{
    isFriendIconIsMyVezu = false;
    const std::string url = "http://pictures.test/slow.png";
    // The reply takes 3000 ms, twice the 1500 ms allowed for becoming idle below, so the wait can
    // succeed only if the dismiss ended the transfer early.
    transport->setDefaultReply({200, "", pngBytes(), "", 3000});
    friendsWithPictures({{"f9", url}});
    TestFriendPopup* p = shownPopup();
    p->fbFriends(nullptr);
    step();
    p->getFriendImage(url.c_str(), "slow");
    ASSERT_EQ(p->getPendingImageRequests()->count(), 1u);
    // This reference keeps the request alive after the dismiss empties the pending list, so its
    // address and type can still be read.
    engine::Ref<engine::HttpRequest> request(
        static_cast<engine::HttpRequest*>(p->getPendingImageRequests()->firstObject()));

    p->dismiss();
    EXPECT_EQ(request->getUrl(), url);
    EXPECT_EQ(request->getRequestType(), engine::HttpRequest::kHttpGet);
    EXPECT_TRUE(engine::HttpClient::getInstance()->waitUntilIdle(1500)) << "the transfer is aborted";
    // Some more frames, so that a late answer would have the chance to reach the hook and be
    // noticed.
    run(5);
    EXPECT_TRUE(p->icons.empty());
    EXPECT_FALSE(p->getIsShowing());
}

TEST_F(FriendListPopup, CachedPicturesGetWorkingTexturesAfterTheContextIsRecreated)
{
    isFriendIconIsMyVezu = false;
    const std::string url = "http://pictures.test/context.png";
    friendsWithPictures({{"f5", url}});
    TestFriendPopup* p = shownPopup();
    p->fbFriends(nullptr);
    step();
    p->getFriendImage(url.c_str(), "ctx");
    ASSERT_TRUE(waitForIcons(p, 1));
    // Two caches work together: images are found by address, textures by the number of their
    // image. The lookup below follows that chain.
    engine::Dictionary* textures = FriendLstPopup::getFriendTextureCache();
    ASSERT_NE(textures, nullptr);

    // The engine posts "event_come_to_foreground" once the new context stands.
    ASSERT_TRUE(harness().loseContext());
    auto* image = engine::objectForKeyAs<engine::Image>(FriendLstPopup::getFriendImageCache(), url);
    ASSERT_NE(image, nullptr);
    auto* texture = engine::objectForKeyAs<engine::Texture>(textures, static_cast<int>(image->getID()));
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->getName(), 0u);
    // glIsTexture asks the current context, so a name left over from the lost one is not enough.
    // The transfer count staying at 1 shows that the texture was rebuilt without a second
    // download.
    EXPECT_TRUE(glIsTexture(texture->getName()));
    EXPECT_EQ(transport->transferCount(), 1u);
}

}  // namespace
