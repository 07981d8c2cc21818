// The guards of the side-panel commands that change the workspace's data: edit mode, then a
// current file list. Each tells the user why it stopped the command.
#pragma once

namespace Tavrik {

bool InEditModeOrTell();
bool FileListCurrentOrTell();
// Both, in that order.
bool EditGuardsPass();
// Both, without telling anyone: for the panel's timer.
bool EditGuardsPassSilently();

}  // namespace Tavrik
