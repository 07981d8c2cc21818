// The checks that a command changing a workspace file makes before it starts: edit mode, and
// (for files the synchronisation lists) a current server file list.
#pragma once

class WorkspaceSession;

inline constexpr char kNotInEditMode[] = "当前不是编辑模式！";
inline constexpr char kFileListNotCurrent[] = "当前未获取最新文件列表，请稍等！";

// The message to show when the session refuses the command, or null when it may run.
// `needCurrentList` adds the file-list check after the edit-mode check.
const char* EditGuardRefusal(const WorkspaceSession& session, bool needCurrentList) noexcept;
