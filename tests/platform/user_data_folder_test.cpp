// Where the application folder goes: beside the program while that folder takes it, else in the
// user's data folder as the XDG base directory convention names it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/user_data_folder.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

constexpr char kFolderName[] = "Tavrik.Editor";

// Sets an environment variable (or clears it, for nullopt) for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserDataFolder, XdgDataHomeElseHomeLocalShare)
{
    test::TempFolder folder;
    const std::string home = (folder.Path() / "home").string();
    const std::string dataHome = (folder.Path() / "data").string();
    const struct {
        const char* what;
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {"an absolute XDG_DATA_HOME", dataHome, home, dataHome + "/"},
        {"no XDG_DATA_HOME", std::nullopt, home, home + "/.local/share/"},
        {"an empty XDG_DATA_HOME", std::string(), home, home + "/.local/share/"},
        {"a relative XDG_DATA_HOME, which the convention ignores", std::string("data"), home,
         home + "/.local/share/"},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(dataHome);
        const ScopedEnvironment xdg("XDG_DATA_HOME", c.xdgDataHome);
        const ScopedEnvironment homeVariable("HOME", c.home);
        EXPECT_EQ(UserDataFolder(), c.expected);
        if (!c.expected.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << "made when missing";
            struct stat made {};
            ASSERT_EQ(::stat(c.expected.c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 0777, 0700u);
        }
    }
}

TEST(ApplicationRootFolder, TheProgramsFolderWhileItTakesTheApplicationFolder)
{
    test::TempFolder folder;
    const std::filesystem::path program = folder.Path() / "bin";
    const std::string dataHome = (folder.Path() / "data").string();
    const ScopedEnvironment xdg("XDG_DATA_HOME", dataHome);
    std::filesystem::create_directories(program);
    const std::string programFolder = program.string() + "/";

    // A first start: the folder can be made beside the program.
    EXPECT_EQ(ApplicationRootFolder(programFolder, kFolderName), programFolder);
    // A later start: it is there.
    std::filesystem::create_directories(program / kFolderName);
    EXPECT_EQ(ApplicationRootFolder(programFolder, kFolderName), programFolder);
    // A file of that name: the application folder cannot be there.
    std::filesystem::remove_all(program / kFolderName);
    std::ofstream(program / kFolderName) << "not a folder";
    EXPECT_EQ(ApplicationRootFolder(programFolder, kFolderName), dataHome + "/");
    // A program folder that is gone (the program was moved while it ran).
    EXPECT_EQ(ApplicationRootFolder((folder.Path() / "gone").string() + "/", kFolderName), dataHome + "/");
}

// An installed program: its folder belongs to another user (root ignores permissions, so this
// runs only for an ordinary user).
TEST(ApplicationRootFolder, AReadOnlyProgramFolderGivesTheUsersDataFolder)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder; the table above covers the choice";
    test::TempFolder folder;
    const std::filesystem::path program = folder.Path() / "bin";
    const std::string dataHome = (folder.Path() / "data").string();
    const ScopedEnvironment xdg("XDG_DATA_HOME", dataHome);
    std::filesystem::create_directories(program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(ApplicationRootFolder(program.string() + "/", kFolderName), dataHome + "/");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace Tavrik
