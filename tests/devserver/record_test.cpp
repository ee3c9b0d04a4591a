// "update_user_info" and the raw bodies: what the game sends is what the server keeps.

#include "tests/devserver/DevserverFixture.h"

namespace devserver::testing {
namespace {

// Adds nothing to DevserverTest; the derived name only gives these tests a suite of their own,
// while server, client and player helpers come from the base.
class DevserverRecord : public DevserverTest {};

TEST_F(DevserverRecord, TextsWithFormCharactersArriveIntact)
{
    std::string udid = newPlayer();
    // The body is not form-encoded: & + % = and the escaped quote must survive as typed.
    const std::string name = R"(a&b+c%20d=e\"f&to=g)";
    // In the raw string the backslash stays, so the request carries \" as a JSON escape, while
    // this ordinary literal holds a bare quote. The decoded member must therefore equal this text,
    // with %20 still three characters and + still a plus.
    const std::string expected = "a&b+c%20d=e\"f&to=g";
    json::Doc reply = postJson("update_user_info.php",
                               jsonBody(R"({"udid":")" + udid + R"(","test_facebook_name":")" + name + R"("})"));
    // The shape is required before the first index: Empty() and reply[0] only make sense on an
    // array, and a failed ASSERT leaves the test before they are misused.
    ASSERT_TRUE(reply.IsArray() && !reply.Empty());
    EXPECT_EQ(json::text(reply[0], "test_facebook_name"), expected);
    // The first reply alone could be an echo of the request. Reading through a second endpoint
    // shows that the text reached the stored record unchanged.
    json::Doc fetched = postJson("get_user_info.php", "udid=" + udid);
    EXPECT_EQ(json::text(fetched[0], "test_facebook_name"), expected);
}

TEST_F(DevserverRecord, IntegersStayExact)
{
    std::string udid = newPlayer();
    // The raw response is kept instead of a parsed one, because parsing would hide how a number
    // was written. The searches below also expect no blank after the colon.
    auto res = post("update_user_info.php",
                    jsonBody(R"({"udid":")" + udid + R"(","matatabi_num":1234567,"big":9007199254740991,"half":2.5})"));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_NE(res->body.find(R"("matatabi_num":1234567)"), std::string::npos) << res->body;
    // 9007199254740991 is 2^53 - 1, the top of the range in which a double still holds every
    // integer. Exponent form or a rounded last digit would break the match.
    EXPECT_NE(res->body.find(R"("big":9007199254740991)"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find(R"("half":2.5)"), std::string::npos) << res->body;
    // Repeats the check on a fresh read, so the number must survive storing as well as the reply
    // to the update.
    auto again = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find(R"("matatabi_num":1234567)"), std::string::npos) << again->body;
}

TEST_F(DevserverRecord, BodiesAboveEightKilobytesAreRead)
{
    // Form-typed bodies of that size are refused by the HTTP library unless the server reads them itself.
    std::string udid = newPlayer();
    // 40000 characters are nearly five times 8192, so the body is far past the limit and not just
    // on its edge. The whole text is compared later, which would also reveal a cut.
    const std::string note(40000, 'n');
    json::Doc reply = postJson("update_user_info.php",
                               jsonBody(R"({"udid":")" + udid + R"(","note":")" + note + R"("})"));
    ASSERT_TRUE(reply.IsArray() && !reply.Empty());
    EXPECT_EQ(json::text(reply[0], "note"), note);
}

TEST_F(DevserverRecord, UpdateReplacesSentMembersAndKeepsTheRest)
{
    // The seeded members are ones the update below does not mention, so whatever the reply holds
    // of them can only come from the stored record.
    std::string udid = seedPlayer(R"({"item_data":{"ball":3},"vezu_data":["mike","kuro"]})");
    json::Doc before = record(udid);
    // Read before the update, since the code belongs to this player's record and is not a fixed
    // value the test could spell out.
    std::string code = json::text(before, "invitation_code");
    // The Facebook log-in leaves out "item_data" and "vezu_data"; the server keeps them.
    json::Doc reply = postJson("update_user_info.php",
                               jsonBody(R"({"udid":")" + udid +
                                        R"(","life_num":4,"my_vezu":"kuro","invitation_code":"HACKED",)"
                                        R"("play_data":[{"stage_no":1,"score_move":1}],"id":999})"));
    ASSERT_TRUE(reply.IsArray() && !reply.Empty());
    const json::Value& rec = reply[0];
    // A sent member replaces the stored one; 4 and "kuro" come from the request, while the 3 balls
    // and the two cats below come from the seed.
    EXPECT_EQ(json::integer(rec, "life_num"), 4);
    EXPECT_EQ(json::text(rec, "my_vezu"), "kuro");
    EXPECT_EQ(json::integer(*json::member(rec, "item_data"), "ball"), 3);
    EXPECT_EQ(json::member(rec, "vezu_data")->Size(), 2u);
    // Members the server keeps are not taken from the client.
    EXPECT_EQ(json::text(rec, "invitation_code"), code);
    // The sent row is dropped and the list stays empty. Scores enter through "updated_play_data"
    // instead, as PlayRowsKeepTheBestScoresAtTheirStageIndex shows.
    EXPECT_EQ(json::member(rec, "play_data")->Size(), 0u);
    // The request tried to set the id to 999; the comparison with the earlier record shows that
    // the player's identity did not move.
    EXPECT_EQ(json::integer(rec, "id"), json::integer(before, "id"));
    EXPECT_EQ(json::text(rec, "udid"), udid);
}

TEST_F(DevserverRecord, ACatnipCreditLandsOnTheNextUpdateOnly)
{
    std::string udid = seedPlayer(R"({"matatabi_num":5})");
    // Two credits are given before any update, so the test can tell adding up (30 + 10 = 40) from
    // the later one replacing the earlier.
    admin("credit", R"({"udid":")" + udid + R"(","matatabi":30})");
    admin("credit", R"({"udid":")" + udid + R"(","matatabi":10})");
    json::Doc reply = postJson("update_user_info.php",
                               jsonBody(R"({"udid":")" + udid + R"(","matatabi_num":7,"stage":12})"));
    ASSERT_TRUE(reply.IsArray() && !reply.Empty());
    // The sent 7 replaces the stored 5 and the waiting credits are added on top: 7 + 30 + 10 = 47.
    // Adding to the stored number as well would give 52.
    EXPECT_EQ(json::integer(reply[0], "matatabi_num"), 47) << "the sent number plus both credits";
    EXPECT_EQ(json::member(reply[0], "stage"), nullptr) << "the developer screen's stage row is not stored";
    // The client now reports the credited total itself. The credits were used up by the first
    // update, so the sum stays 47; applying them again would make it 87.
    json::Doc again = postJson("update_user_info.php", jsonBody(R"({"udid":")" + udid + R"(","matatabi_num":47})"));
    EXPECT_EQ(json::integer(again[0], "matatabi_num"), 47);
    // An amount that is text and not a number must be answered with status 400.
    admin("credit", R"({"udid":")" + udid + R"(","matatabi":"many"})", 400);
}

TEST_F(DevserverRecord, TheDeveloperScreensStageMoveAndUnlockRemovals)
{
    // Three play rows and two unlocks, one given by a friend and one with the id -1, so that each
    // instruction below has something to remove and something to leave.
    std::string udid = seedPlayer(R"({"play_data":[{"stage_no":1,"score_time":5,"score_move":3},)"
                                  R"({"stage_no":2,"score_time":6,"score_move":4},{"stage_no":3,"score_move":9}],)"
                                  R"("unlock_stage_info":[{"stage_no":30,"unlock_user_id":"fb_f1","enable_flag":1,"del_flag":0},)"
                                  R"({"stage_no":31,"unlock_user_id":-1,"enable_flag":1,"del_flag":0}]})");
    // Both instructions go in one request: index 2 cuts the play rows to stages 1 and 2, and the
    // list [30] takes out the unlock entry of stage 30 alone.
    json::Doc down = postJson("update_user_info.php",
                              jsonBody(R"({"udid":")" + udid + R"(","update_stage_idx_for_test":2,)"
                                       R"("update_unlock_stage_info_del_info_for_test":[30]})"));
    ASSERT_TRUE(down.IsArray() && !down.Empty());
    const json::Value* plays = json::member(down[0], "play_data");
    ASSERT_EQ(plays->Size(), 2u);
    // Index 1 is stage 2, seeded with 4 moves. Cutting the list must not rewrite the rows that
    // remain.
    EXPECT_EQ(json::integer((*plays)[1], "score_move"), 4) << "kept as it was";
    // The two instructions leave different traces: the stage index is absent from the record,
    // whereas the removal list is present but empty.
    EXPECT_EQ(json::member(down[0], "update_stage_idx_for_test"), nullptr);
    EXPECT_EQ(json::member(down[0], "update_unlock_stage_info_del_info_for_test")->Size(), 0u);
    const json::Value* unlocks = json::member(down[0], "unlock_stage_info");
    ASSERT_EQ(unlocks->Size(), 1u);
    EXPECT_EQ(json::integer((*unlocks)[0], "stage_no"), 31);

    // The same instruction also works upwards: with two rows stored, index 4 adds rows for stages
    // 3 and 4.
    json::Doc up = postJson("update_user_info.php", jsonBody(R"({"udid":")" + udid + R"(","update_stage_idx_for_test":4})"));
    plays = json::member(up[0], "play_data");
    ASSERT_EQ(plays->Size(), 4u);
    EXPECT_EQ(json::integer((*plays)[3], "stage_no"), 4);
    // Rows added this way carry real zero scores, unlike the gap rows made by "updated_play_data",
    // which have no score members.
    EXPECT_EQ(json::integer((*plays)[3], "score_time"), 0);
    EXPECT_EQ(json::integer((*plays)[3], "score_move"), 0);
}

TEST_F(DevserverRecord, PlayRowsKeepTheBestScoresAtTheirStageIndex)
{
    std::string udid = newPlayer();
    // The rows are pasted in as raw JSON, so the argument must be a complete array with its
    // brackets.
    auto send = [&](const std::string& rows) {
        return postJson("update_user_info.php",
                        jsonBody(R"({"udid":")" + udid + R"(","updated_play_data":)" + rows + "}"));
    };
    // This reply is ignored because the next one shows the result of both updates.
    send(R"([{"stage_no":3,"score_time":5000,"score_move":20}])");
    // The second play is slower (6000 against 5000) but needs fewer moves (12 against 20), so
    // neither play is the better one in both scores.
    json::Doc reply = send(R"([{"stage_no":3,"score_time":6000,"score_move":12}])");
    const json::Value* plays = json::member(reply[0], "play_data");
    ASSERT_TRUE(plays && plays->IsArray());
    ASSERT_EQ(plays->Size(), 3u);  // stage n at index n - 1, the gaps hold just their numbers
    EXPECT_EQ(json::integer((*plays)[0], "stage_no"), 1);
    // A gap must have no score at all. Lower is better here, so a stored 0 would pass for a best
    // score that no later play could beat.
    EXPECT_FALSE(json::integer((*plays)[0], "score_move").has_value());
    EXPECT_EQ(json::integer((*plays)[2], "stage_no"), 3);
    // Each score keeps its own minimum: min(5000, 6000) = 5000 and min(20, 12) = 12. The stored
    // pair therefore mixes two plays.
    EXPECT_EQ(json::integer((*plays)[2], "score_time"), 5000);
    EXPECT_EQ(json::integer((*plays)[2], "score_move"), 12);
    // The instruction itself is not stored.
    EXPECT_EQ(json::member(reply[0], "updated_play_data"), nullptr);

    // Stage 0 would land at index -1, stage 99999999 would need nearly a hundred million gap rows,
    // and "x" is no object. All three are passed over, yet the request still gets its record back.
    json::Doc junk = send(R"([{"stage_no":0,"score_move":1},{"stage_no":99999999,"score_move":1},"x"])");
    EXPECT_EQ(json::member(junk[0], "play_data")->Size(), 3u);
}

TEST_F(DevserverRecord, StagesOpenedWithCatnipBecomeUnlockEntriesOnce)
{
    std::string udid = newPlayer();
    // One stage is written as 30.0, a number with a fraction part, and must still count as stage
    // 30. The body is kept in a variable because it is sent twice.
    std::string body = jsonBody(R"({"udid":")" + udid + R"(","update_unlock_stage_info":[12,30.0]})");
    postJson("update_user_info.php", body);
    json::Doc reply = postJson("update_user_info.php", body);
    const json::Value* unlocks = json::member(reply[0], "unlock_stage_info");
    ASSERT_TRUE(unlocks && unlocks->IsArray());
    // Two requests naming two stages each leave two entries, so a stage that is already unlocked
    // is not added again.
    ASSERT_EQ(unlocks->Size(), 2u);
    EXPECT_EQ(json::integer((*unlocks)[0], "stage_no"), 12);
    // The id -1 marks an unlock without a helper; when a friend helps, the same member holds that
    // friend's player id.
    EXPECT_EQ(json::integer((*unlocks)[0], "unlock_user_id"), -1);
    EXPECT_EQ(json::integer((*unlocks)[1], "stage_no"), 30);
    EXPECT_EQ(json::member(reply[0], "update_unlock_stage_info"), nullptr);
}

TEST_F(DevserverRecord, FacebookLogInLinksOrHandsOverTheAccount)
{
    // The owner holds "fb-1" and 42 catnip, while the second player starts unlinked. The number 42
    // later shows whose record a reply carries.
    std::string owner = seedPlayer(R"({"facebook_id":"fb-1","matatabi_num":42})");
    std::string other = newPlayer();

    // A Facebook user who plays already: the reply is the owner's record, marked.
    json::Doc taken = postJson("update_user_info.php",
                               jsonBody(R"({"udid":")" + other + R"(","facebook_id":"fb-1","fb_login_completed":true})"));
    ASSERT_TRUE(taken.IsArray() && !taken.Empty());
    EXPECT_TRUE(json::flag(taken[0], "is_user_exists"));
    // The request named the other player's udid, but the reply carries the owner's, together with
    // the owner's catnip.
    EXPECT_EQ(json::text(taken[0], "udid"), owner);
    EXPECT_EQ(json::integer(taken[0], "matatabi_num"), 42);
    // The asking player's own record stays unlinked, so "fb-1" still belongs to one record only.
    EXPECT_EQ(json::text(record(other), "facebook_id"), "");

    // The request has the same form as before, but no record holds "fb-2" yet, so this time the id
    // is linked to the sender and the reply is not marked.
    json::Doc linked = postJson("update_user_info.php",
                                jsonBody(R"({"udid":")" + other + R"(","facebook_id":"fb-2","fb_login_completed":true})"));
    EXPECT_FALSE(json::flag(linked[0], "is_user_exists"));
    EXPECT_EQ(json::text(linked[0], "facebook_id"), "fb-2");
    EXPECT_EQ(json::member(linked[0], "fb_login_completed"), nullptr);

    // Without the log-in mark the sent id is not taken over.
    json::Doc plain = postJson("update_user_info.php",
                               jsonBody(R"({"udid":")" + other + R"(","facebook_id":"fb-3"})"));
    // Relies on the link made above: "fb-3" is ignored and "fb-2" stays.
    EXPECT_EQ(json::text(plain[0], "facebook_id"), "fb-2");

    // An empty id clears the link when the log-out mark comes with it.
    json::Doc out = postJson("update_user_info.php",
                             jsonBody(R"({"udid":")" + other + R"(","facebook_id":"","fb_logout_completed":true})"));
    EXPECT_EQ(json::text(out[0], "facebook_id"), "");
}

TEST_F(DevserverRecord, EveryPlayerEndpointRefusesAnUnknownUdid)
{
    const std::string ghost = "ffffffffffffffffffffffffffffffff";
    // The empty lists are there for the endpoints that read answers or friends, so that the
    // unknown udid is the thing refused and not an absent member.
    const std::string jsonGhost = jsonBody(R"({"udid":")" + ghost + R"(","response":[],"friend_list":[]})");
    // Each entry takes the body form of its endpoint. The two log calls also need "&to=", because
    // without it they answer 400, as MalformedBodiesAreBadRequests expects.
    const struct {
        const char* file;
        std::string body;
    } cases[] = {
        {"update_user_info.php", jsonGhost},
        {"update_user_info.php", jsonBody(R"({"life_num":5})")},  // no udid at all
        {"get_information.php", "udid=" + ghost},
        {"get_notification.php", "udid=" + ghost},
        {"get_notification.php", "udid="},
        {"send_response.php", jsonGhost},
        {"send_request.php", jsonGhost},
        {"send_present.php", jsonGhost},
        {"get_fb_friends_info.php", jsonGhost},
        {"get_ranking.php", jsonGhost},
        {"send_friend_code.php", jsonGhost},
        {"send_serial_code.php", jsonGhost},
        {"get_used_friend_code_list.php", "udid=" + ghost},
        {"send_device_transfer_code.php", jsonGhost},
        {"get_purchase_item_list.php", "udid=" + ghost},
        {"delete_facebook_app_request_from_mobile_app.php", jsonGhost},
        {"log_sendGameRequestToAppUserFinished.php", "udid=" + ghost + "&to=1"},
        {"log_sendGameRequestToAppNonUserFinished.php", "udid=" + ghost + "&to="},
    };
    // With an empty store a lookup could fail for want of any player; one existing player makes
    // the refusal depend on the udid.
    newPlayer();  // someone exists, just not this one
    for (const auto& c : cases) {
        auto res = post(c.file, c.body);
        ASSERT_TRUE(res) << c.file;
        EXPECT_EQ(res->status, 503) << c.file;
        // The text is checked besides the status, so a 503 with some other cause does not pass.
        EXPECT_NE(res->body.find("User_info not found"), std::string::npos) << c.file << ": " << res->body;
    }
}

TEST_F(DevserverRecord, MalformedBodiesAreBadRequests)
{
    // The player exists, so a 400 cannot be confused with the 503 for an unknown udid.
    std::string udid = newPlayer();
    // Each body breaks one rule of the expected form. The nested one opens 100000 arrays and
    // closes them again: it is well-formed JSON, but a parser that recurses per level could run
    // out of stack, and a plain 400 is required.
    const struct {
        const char* file;
        std::string body;
    } cases[] = {
        {"update_user_info.php", R"({"udid":")" + udid + R"("})"},           // no "json="
        {"update_user_info.php", "json={\"udid\":"},                           // cut JSON
        {"update_user_info.php", "json=[1,2]"},                                // not an object
        {"update_user_info.php", "json%3D%7B%7D"},                             // form-encoded
        {"update_user_info.php", "json={\"udid\":\"" + udid + "\",\"x\":" + std::string(100000, '[') +
                                     std::string(100000, ']') + "}"},             // hostile nesting
        {"get_notification.php", udid},                                        // no "udid="
        {"log_sendGameRequestToAppUserFinished.php", "udid=" + udid + "&x=1"}, // no "&to="
    };
    for (const auto& c : cases) {
        auto res = post(c.file, c.body);
        ASSERT_TRUE(res) << c.file;
        // One body is over 200000 characters long, so only its first 80 go into the failure
        // message.
        EXPECT_EQ(res->status, 400) << c.file << " " << c.body.substr(0, 80);
    }
    // A body typed as form parts is no request of the game either, however short.
    const std::string parts = "--x\r\nContent-Disposition: form-data\r\n\r\n1\r\n--x--";
    // Calls the client directly because this request needs a content type of its own. The boundary
    // x matches the --x lines of the body, so the parts themselves are well formed.
    auto res = client->Post((server->basePath() + "update_user_info.php").c_str(), parts,
                            "multipart/form-data; boundary=x");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
}

}  // namespace
}  // namespace devserver::testing
