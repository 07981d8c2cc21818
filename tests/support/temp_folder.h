// A temporary folder for one test, shared by the test programs of every folder: made empty on
// construction and removed with its contents on destruction. Its name holds the test's name,
// the process id and a counter, so parallel runs and several folders in one test never meet.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace Tavrik::test {

class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "tavrik-";
        name += info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
        for (char& c : name)
            if (c == '/') c = '_';
        name += "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    // The folder's path with a trailing '/'.
    std::string Dir() const { return path_.string() + "/"; }
    // The path of the file `name` in the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    // Writes `content` to the file `relative` below the folder, making its parent folders.
    std::string Write(const std::string& relative, const std::string& content) const
    {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace Tavrik::test
