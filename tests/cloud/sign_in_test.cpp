// Signing in to edit against the stand-in storage service: the field checks, wrong credentials,
// the lock of another user and the one forced attempt the user confirms.
#include "cloud/sign_in.h"
#include "tests/cloud/workspace_client.h"

#include <gtest/gtest.h>

namespace Tavrik::test {
namespace {

class SignInTest : public ::testing::Test {
protected:
    StandinWorkspace service;
    Client a{kDeviceA};
    Client b{kDeviceB};
    std::vector<std::string> questions;

    SignInResult SignInB(const std::string& user, const std::string& password, bool force)
    {
        return SignIn(b.session, user, password, [&](const std::string& question) {
            questions.push_back(question);
            return force;
        });
    }
};

TEST_F(SignInTest, FieldsAreCheckedBeforeAnyRequest)
{
    // With both fields empty the user name is the one reported, so it is checked first.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"", "", "请输入用户名！"},
        {"", kPassword, "请输入用户名！"},
        {kUser, "", "请输入密码！"},
        {kUser, "wrong", "用户名或密码错误！"},
        {"nobody", kPassword, "用户名或密码错误！"},
    };
    for (const auto& [user, password, message] : cases) {
        // Force is true here, yet no question may come: bad credentials end the attempt before the
        // lock matters.
        const SignInResult result = SignInB(user, password, true);
        EXPECT_FALSE(result.editing);
        EXPECT_EQ(result.message, message) << user << "/" << password;
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(b.session.editMode);
}

TEST_F(SignInTest, TheOtherUsersLockIsForcedOnlyWhenConfirmed)
{
    ASSERT_TRUE(SignIn(a.session, kUser, kPassword, [](const std::string&) { return false; }).editing);
    const SignInResult declined = SignInB(kSecondUser, kSecondPassword, false);
    EXPECT_FALSE(declined.editing);
    // Declining is the user's own choice, so no error text follows.
    EXPECT_EQ(declined.message, "");
    ASSERT_EQ(questions, (std::vector<std::string>{"空间有可能被锁定，是否强制进入编辑模式！"}));
    EXPECT_FALSE(b.session.editMode);

    const SignInResult forced = SignInB(kSecondUser, kSecondPassword, true);
    EXPECT_TRUE(forced.editing);
    EXPECT_TRUE(b.session.editMode);
    // One question from the declined attempt and one from the forced.
    EXPECT_EQ(questions.size(), 2U);
    // Lets jobs still queued finish while the clients and the service exist.
    DrainTasks();
}

TEST_F(SignInTest, NoServiceIsANetworkError)
{
    service.Kill();
    // The credentials are right, so only the dead service can fail this.
    const SignInResult result = SignInB(kUser, kPassword, true);
    EXPECT_FALSE(result.editing);
    EXPECT_EQ(result.message, "网络错误！");
}

}  // namespace
}  // namespace Tavrik::test
