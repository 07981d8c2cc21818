// The screen pixel size shared by the portrayal: the program-wide value, which the UI toolkit
// below the portrayal owns.
#pragma once

#include "ui/toolkit/pixel_size.h"
