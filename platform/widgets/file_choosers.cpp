// The choosers over QFileDialog, with the answerer seam that tests use.
#include "platform/widgets/file_choosers.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <utility>

#include "platform/widgets/modal_state.h"

namespace Tavrik {
namespace {

// Each public chooser packs its arguments into a ChooserRequest and hands it to Run, which raises
// the modal flag and gets the paths either from the installed answerer or from a QFileDialog. Both
// sources give a plain vector in which empty means cancelled, and First narrows it to an optional
// for the choosers that return one path. The answerer is the only state kept here between calls: a
// function-local static, built on first use and returned by reference so that SetChooserAnswerer
// can replace it in place.
ChooserAnswerer& InstalledAnswerer()
{
    static ChooserAnswerer answerer;
    return answerer;
}

// Strips one leading dot at most, so ".gpx" and "gpx" both give "gpx"; WithDefaultSuffix counts on
// this because it adds the dot itself.
std::string WithoutDot(const std::string& suffix)
{
    return !suffix.empty() && suffix.front() == '.' ? suffix.substr(1) : suffix;
}

std::vector<std::string> RunQtChooser(QWidget* parent, const ChooserRequest& request)
{
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    switch (request.kind) {
    case ChooserKind::OpenFile: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case ChooserKind::OpenFiles: dialog.setFileMode(QFileDialog::ExistingFiles); break;
    case ChooserKind::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QString::fromStdString(WithoutDot(request.defaultSuffix)));
        dialog.selectFile(QString::fromStdString(request.proposedName));
        if (!request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case ChooserKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.filter.empty()) dialog.setNameFilters(QtNameFilters(request.filter).split(QStringLiteral(";;")));
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
    return chosen;
}

std::vector<std::string> Run(QWidget* parent, const ChooserRequest& request)
{
    // Opened before the answerer is consulted, so the flag is set during a test's answer as well,
    // and put back on either return.
    ModalScope modal;
    if (const ChooserAnswerer& answerer = InstalledAnswerer()) return answerer(request);
    return RunQtChooser(parent, request);
}

std::optional<std::string> First(const std::vector<std::string>& chosen)
{
    // An empty first path counts as a cancel too, so callers never receive an engaged optional
    // holding an empty path.
    if (chosen.empty() || chosen.front().empty()) return std::nullopt;
    return chosen.front();
}

}  // namespace

std::optional<std::string> ChooseOpenFile(QWidget* parent, const std::string& filter)
{
    return First(Run(parent, {ChooserKind::OpenFile, {}, filter, {}, {}, true}));
}

std::vector<std::string> ChooseOpenFiles(QWidget* parent, const std::string& filter)
{
    return Run(parent, {ChooserKind::OpenFiles, {}, filter, {}, {}, true});
}

std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& filter, const std::string& defaultSuffix,
                                          const std::string& proposedName, bool overwritePrompt)
{
    const std::optional<std::string> chosen =
        First(Run(parent, {ChooserKind::SaveFile, {}, filter, defaultSuffix, proposedName, overwritePrompt}));
    if (!chosen) return std::nullopt;
    // A name from the dialog may already carry the suffix through setDefaultSuffix and then passes
    // unchanged; an answerer's path bypasses the dialog and gets its suffix only here.
    return WithDefaultSuffix(*chosen, defaultSuffix);
}

std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title)
{
    return First(Run(parent, {ChooserKind::Folder, title, {}, {}, {}, true}));
}

ChooserAnswerer SetChooserAnswerer(ChooserAnswerer answerer)
{
    return std::exchange(InstalledAnswerer(), std::move(answerer));
}

QString QtNameFilters(const std::string& filter)
{
    const QStringList pieces = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // "GPS exchange (*.gpx)|*.gpx||" splits into four pieces, the last two empty: i = 0 yields the
    // one filter and i = 2 stops at the break. The bound leaves out a last piece that has no
    // partner.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString description = pieces[i].trimmed();
        const QString patterns = pieces[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        if (description.isEmpty() || patterns.isEmpty()) break;  // the "||" that ends the list
        // Qt reads the patterns from the description's last parentheses; the framework's
        // descriptions usually hold them already.
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        filters.push_back(description.endsWith(shown) ? description : description + QLatin1Char(' ') + shown);
    }
    return filters.join(QStringLiteral(";;"));
}

std::string WithDefaultSuffix(const std::string& path, const std::string& defaultSuffix)
{
    const std::string suffix = WithoutDot(defaultSuffix);
    if (suffix.empty() || path.empty()) return path;
    // Only the last path component is looked at, so with "gpx" the path "trips.old/track" becomes
    // "trips.old/track.gpx", while "track.v2" already has an extension and stays.
    if (std::filesystem::path(path).filename().has_extension()) return path;
    return path + "." + suffix;
}

}  // namespace Tavrik
