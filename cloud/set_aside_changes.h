// Local changes that a merged server list showed to be out of date: another editor committed a
// new version of the file after this change began (while this session's edit lock was lost or
// forced away). Uploading such a change would silently replace that commit, so the server's
// version is kept and the local one is set aside beside it in the data folder, under a name
// that says what it is, and the user is told.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct SetAsideChange {
    std::string name;    // the workspace file, as the server lists it
    // The local version's new name in the data folder; empty for a removal, and for an
    // unrecorded file the workspace does not hold, which stays where it is, listed as added.
    std::string keptAs;
    // The file list held no record of the local file (the settings that kept it were lost), so
    // it is not known whether it held changes: it differed from the server's version, or the
    // server has none.
    bool unrecorded = false;
};

// The name under which the local version of `fileName` is kept: the name followed by
// ".本地修改-" and the local time `when` as YYYYMMDD-HHMMSS, and "-2", "-3" ... while a file of
// that name exists in `dataFolder` (with its trailing separator). The workspace's own name is
// kept whole in front, so that the set-aside copy never passes for a chart or a store.
std::string SetAsideName(const std::string& dataFolder, const std::string& fileName, std::time_t when);

// What the user is told: which files keep the server's version, and where each local change
// (or unrecorded local version) went (a removal was not made); and which unrecorded files the
// workspace does not hold go up at the next synchronisation.
std::string SetAsideMessage(const std::vector<SetAsideChange>& changes);

// The questions before editing ends. With the lock held, ending it discards every change that
// was not synchronised; after the lock was lost the changes stay for the next edit, which keeps
// the server's version of every file another editor changed meanwhile.
inline constexpr char kEndEditDiscardsQuestion[] = "将要丢弃所有的修改，确定要结束编辑吗？";
inline constexpr char kEndEditKeepsQuestion[] =
    "编辑锁已被别人取走。结束编辑将保留本地未同步的修改，下次开始编辑后再同步；"
    "其间被别人修改的文件以服务器上的版本为准，本地的修改另存在旁边。确定要结束编辑吗？";
