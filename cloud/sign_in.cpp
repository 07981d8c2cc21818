#include "cloud/sign_in.h"

#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"

namespace Tavrik {

namespace {

std::string FailureMessage(int code)
{
    switch (code) {
    case kStorageWrongUser:
    case kStorageBadArgument: return "用户名或密码错误！";
    case kStorageNetworkError: return "网络错误！";
    case kStorageConfigError: return "配置数据库错误！";
    default: return "未知错误！";
    }
}

}  // namespace

SignInResult SignIn(WorkspaceSession& session, const std::string& user, const std::string& password,
                    const std::function<bool(const std::string& question)>& confirmForce)
{
    if (user.empty()) return {false, "请输入用户名！"};
    if (password.empty()) return {false, "请输入密码！"};
    int code = session.BeginEdit(user, password, 0);
    if (code == kStorageLocked) {
        if (!confirmForce("空间有可能被锁定，是否强制进入编辑模式！")) return {};
        code = session.BeginEdit(user, password, 1);
        // A forced attempt that still finds the lock taken is not asked about again.
        if (code == kStorageLocked) return {false, "未知错误！"};
    }
    if (code == kStorageOk) return {true, {}};
    return {false, FailureMessage(code)};
}

}  // namespace Tavrik
