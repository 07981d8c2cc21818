// Where the application folder goes: beside the program while that folder takes it, else in the
// user's data folder as the XDG base directory convention names it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/user_data_folder.h"
#include "tests/support/ordinary_user.h"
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
    EXPECT_EQ(ApplicationRootFolder(programFolder, kFolderName).folder, programFolder);
    // A later start: it is there.
    std::filesystem::create_directories(program / kFolderName);
    EXPECT_EQ(ApplicationRootFolder(programFolder, kFolderName).folder, programFolder);
    // A file of that name: the application folder cannot be there.
    std::filesystem::remove_all(program / kFolderName);
    std::ofstream(program / kFolderName) << "not a folder";
    EXPECT_EQ(ApplicationRootFolder(programFolder, kFolderName).folder, dataHome + "/");
    // A program folder that is gone (the program was moved while it ran).
    EXPECT_EQ(ApplicationRootFolder((folder.Path() / "gone").string() + "/", kFolderName).folder, dataHome + "/");
}

// The choice as a process with an ordinary user's rights makes it.
ApplicationRoot ChooseAsOrdinaryUser(const std::function<ApplicationRoot()>& choose)
{
    const std::string answer = test::RunAsOrdinaryUser([&] {
        const ApplicationRoot chosen = choose();
        return chosen.folder + '\n' + chosen.unwritable;
    });
    const std::size_t line = answer.find('\n');
    EXPECT_NE(line, std::string::npos) << "the child gave no answer";
    return line == std::string::npos ? ApplicationRoot{} : ApplicationRoot{answer.substr(0, line), answer.substr(line + 1)};
}

// An installed program: its folder is not the user's to write.
TEST(ApplicationRootFolder, AReadOnlyProgramFolderGivesTheUsersDataFolder)
{
    test::TempFolder folder;
    const std::filesystem::path program = folder.Path() / "bin";
    const std::string dataHome = (folder.Path() / "data").string();
    const ScopedEnvironment xdg("XDG_DATA_HOME", dataHome);
    std::filesystem::create_directories(program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const ApplicationRoot chosen =
        ChooseAsOrdinaryUser([&] { return ApplicationRootFolder(program.string() + "/", kFolderName); });
    EXPECT_EQ(chosen.folder, dataHome + "/");
    EXPECT_EQ(chosen.unwritable, "");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

// An application folder that is there but cannot be written, in part or whole, holds settings
// and unsynchronised work: it is named, and no other folder is chosen in its place.
TEST(ApplicationRootFolder, AReadOnlyApplicationFolderIsNamedNotReplaced)
{
    using std::filesystem::perms;
    test::TempFolder folder;
    const std::filesystem::path program = folder.Path() / "bin";
    const std::filesystem::path application = program / kFolderName;
    const ScopedEnvironment xdg("XDG_DATA_HOME", (folder.Path() / "data").string());
    std::filesystem::create_directories(application / "data");
    std::ofstream(application / ".tavrik.cfg") << "settings";
    const std::filesystem::path parts[] = {application, application / "data", application / ".tavrik.cfg"};
    for (const std::filesystem::path& readOnly : parts) {
        const perms before = std::filesystem::status(readOnly).permissions();
        std::filesystem::permissions(readOnly, perms::owner_write, std::filesystem::perm_options::remove);
        const ApplicationRoot chosen =
            ChooseAsOrdinaryUser([&] { return ApplicationRootFolder(program.string() + "/", kFolderName); });
        EXPECT_EQ(chosen.folder, "") << readOnly;
        EXPECT_EQ(chosen.unwritable, application.string()) << readOnly;
        std::filesystem::permissions(readOnly, before);
    }
    const ApplicationRoot writable =
        ChooseAsOrdinaryUser([&] { return ApplicationRootFolder(program.string() + "/", kFolderName); });
    EXPECT_EQ(writable.folder, program.string() + "/");
    EXPECT_EQ(writable.unwritable, "");
}

}  // namespace
}  // namespace Tavrik
