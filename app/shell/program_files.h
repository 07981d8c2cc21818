// The files the program and its self-update leave beside the executable. The update scripts are
// shell scripts here, under the names of the batch files they stand for with ".sh".
#pragma once

namespace Tavrik {

// The hand-off file: the update script, or the decimal process id of an instance to end.
inline constexpr char kHandOffFileName[] = "udpvostrafel.sh";
// The update script that installs an executable downloaded earlier at once.
inline constexpr char kInstallScriptFileName[] = "updatevostrafel.sh";
// The executable's copy kept while an update replaces it.
inline constexpr char kUpdateBackupFileName[] = "VostrafelBK";
// Left-overs of earlier updates, deleted when found.
inline constexpr char kOldQuendralFileName[] = "OldQuendral";
inline constexpr char kOldVostrafelFileName[] = "OldVostrafel";

}  // namespace Tavrik
