// The file and folder choosers of the window: open (one file or several), save (with a default
// suffix and a proposed name) and a folder. Filters are given in the framework's form,
// "GPS exchange (*.gpx)|*.gpx||": pairs of a description and patterns (";"-separated), each
// ended by "|". Paths are UTF-8. Each chooser runs modally with g_modalOpen set.
//
// Tests answer the choosers without a person: SetFileChooserAnswerer installs a function that
// receives the request and returns the chosen paths (none for cancel) instead of a chooser being
// shown. A save answer gets the default suffix as a chosen name would.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QString;
class QWidget;

namespace Tavrik {

enum class ChooserKind { OpenFile, OpenFiles, SaveFile, Folder };

struct ChooserRequest {
    ChooserKind kind = ChooserKind::OpenFile;
    std::string title;          // empty: the chooser's own title
    std::string filter;         // the framework's form; empty for all files and for folders
    std::string defaultSuffix;  // save only, with or without its dot
    std::string proposedName;   // save only
    bool overwritePrompt = true;
};

// The chosen file, or none when the person cancelled.
std::optional<std::string> ChooseOpenFile(QWidget* parent, const std::string& filter);
// The chosen files in the order the chooser gives them; empty when the person cancelled.
std::vector<std::string> ChooseOpenFiles(QWidget* parent, const std::string& filter);
// The chosen name, with the default suffix appended when the name has no suffix of its own.
std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& filter, const std::string& defaultSuffix,
                                          const std::string& proposedName = {}, bool overwritePrompt = true);
// An existing folder of the file system.
std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title);

using ChooserAnswerer = std::function<std::vector<std::string>(const ChooserRequest& request)>;
// Installs the answerer (an empty function shows real choosers again) and returns the previous one.
ChooserAnswerer SetChooserAnswerer(ChooserAnswerer answerer);

// The filter in Qt's form: one "description (patterns)" per line pair, ";;"-separated.
QString QtNameFilters(const std::string& filter);
// `path` with "." and the suffix appended when its file name has no suffix; unchanged when the
// suffix is empty.
std::string WithDefaultSuffix(const std::string& path, const std::string& defaultSuffix);

}  // namespace Tavrik
