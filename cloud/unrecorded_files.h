// The workspace files of the data folder that the file list holds no record of, because the
// settings that kept the record were lost. Each may hold work never synchronised: one the
// workspace also holds is set aside unless it is the workspace's version (see MergeServerList);
// one the workspace does not hold is listed as added here, named, and goes up at the next
// synchronisation (a chart through the question about charts the catalogue does not show),
// instead of lying in the folder unseen while "同步成功！" says all went up.
#pragma once

#include <set>
#include <string>
#include <vector>

// True for the name of a file that this program keeps in a workspace: the catalogue, the two
// global tables, a chart cell (.oec), an auxiliary chart (.ode) and the three overlay stores. Set
// aside copies, temporaries and half-written files have other names and are never taken.
bool IsWorkspaceFileName(const std::string& name);

// The files of `dataFolder` (with its trailing separator) that have a workspace file's name,
// hold bytes (an empty file cannot be uploaded) and whose upper-cased name (UpperName) is not in
// `known`, in name order.
std::vector<std::string> UnrecordedLocalFiles(const std::string& dataFolder, const std::set<std::string>& known);
