// Running a piece of a test with an ordinary user's rights over files. The tests run as root on
// the test machines, and root writes wherever a folder's mode forbids it; a read-only folder is
// only read-only to a process without the rights to override file modes.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace Tavrik::test {

// The rights over files that an ordinary user does not have.
inline constexpr int kFileModeRights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// While it lives, the calling thread (only: the rights are each thread's own) has an ordinary
// user's rights over files: a file of mode 000 is not to be read. Root keeps the rights to take
// them back, which the object does when it goes.
class OrdinaryUserThread {
public:
    OrdinaryUserThread()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct rights[2] = {saved_[0], saved_[1]};
        for (const int right : kFileModeRights) rights[0].effective &= ~(1U << right);
        changed_ = ::syscall(SYS_capset, &header_, rights) == 0;
    }
    ~OrdinaryUserThread()
    {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    OrdinaryUserThread(const OrdinaryUserThread&) = delete;
    OrdinaryUserThread& operator=(const OrdinaryUserThread&) = delete;

    // Whether the rights were given up.
    bool Changed() const noexcept { return changed_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// Runs `work` in a child process that has given up overriding file modes, and returns the text
// it gave back; empty when the child could not give the rights up or ended otherwise. The child
// ends with _exit: nothing of the test's own state runs down in it.
inline std::string RunAsOrdinaryUser(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The child's only thread: the rights are given up for the whole child.
        const OrdinaryUserThread ordinary;
        if (!ordinary.Changed()) ::_exit(1);
        const std::string answer = work();
        const bool sent = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    char piece[256];
    for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) > 0;) answer.append(piece, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return answer;
}

}  // namespace Tavrik::test
