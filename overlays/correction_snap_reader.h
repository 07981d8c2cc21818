// Gives vertex snapping (editing/) the corrections of correct.lst through the reader link that
// snapping defines; the program installs it once at start-up.
#pragma once

void InstallCorrectionSnapReader();
