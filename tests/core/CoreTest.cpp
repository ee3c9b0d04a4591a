/*
 * Installs the first record of a JSON array as the shared user info, giving tests a player without
 * asking a server.
 */
#include "CoreTest.h"

#include "core/CCJson.h"
#include "core/UserInfo.h"

namespace coretest {

CCDictionaryNoCheat* CoreTest::installUserInfo(const std::string& json)
{
    auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(json));
    auto* record = rows ? dynamic_cast<CCDictionaryNoCheat*>(rows->firstObject()) : nullptr;
    EXPECT_NE(record, nullptr) << json;
    updateUserInfo(record);
    return userInfo;
}

}  // namespace coretest
