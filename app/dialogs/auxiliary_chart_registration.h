// The window's side of registering an auxiliary chart after an import: the catalogue change runs
// with the render thread paused and every chart is redrawn afterwards; a failure is shown.
#pragma once

#include <string>

class QWidget;

// Registers "<name>.ode" of the data folder (name in UTF-8, without extension); false, after
// telling the user why, when it failed.
bool RegisterAuxiliaryChart(const std::string& name, QWidget* parent = nullptr);
