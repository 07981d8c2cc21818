// The report texts and the report that prints them.
#include "overlays/gpx/report.h"

#include "overlays/gpx/node.h"

#include <iostream>

namespace gpx {

// Message builds its line from the node's kind and name, when there is a node, then this
// function's text for the code, then any detail. The texts carry no closing full stop because
// Message adds it after the detail. Nothing is kept between messages.
const char* ReportText(int code) noexcept
{
    switch (code) {
    case kReportOk: return "Ok";
    case kReportAlreadyPresent: return "Trying to add an already present node, ignored";
    case kReportUnknownChild: return "Unknown child node added";
    case kReportMandatoryMissing: return "Mandatory node is missing";
    case kReportRemoveUnknown: return "Trying to remove an unknown child node, ignored";
    case kReportIncorrectValue: return "Node has an incorrect value";
    case kReportDoubleGpx: return "GPX source contains a double gpx element";
    case kReportNoGpx: return "GPX source contains no gpx element";
    case kReportMisformedLayout: return "GPX source has a misformed layout";
    case kReportInsertBeforeNotFound: return "Insert before node not found, added";
    default: return "Unknown warning";
    }
}

void ReportCerr::Message(const Node* node, int code, const std::string& text)
{
    std::string line;
    // Without a node the line begins with the code's text, as in "GPX source contains no gpx
    // element.".
    if (node != nullptr) {
        line += node->Kind() == kAttribute ? "Attribute " : "Element ";
        line += node->Name();
        line += " : ";
    }
    line += ReportText(code);
    if (!text.empty()) {
        line += ": ";
        line += text;
    }
    line += ".";
    std::cerr << line << std::endl;
}

}  // namespace gpx
