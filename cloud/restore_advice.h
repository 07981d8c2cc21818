// The end of every message of a failed change to workspace data (an import, a catalogue update):
// the change may have got part-way, so the user is asked to leave editing, which discards the
// unsynchronised changes and restores the workspace's data.
#pragma once

inline constexpr char kRestoreAdvice[] = "失败，为了保证数据完整性请退出编辑恢复数据！";
