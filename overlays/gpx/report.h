// Where the GPX model, parser and writer send their warnings. Nothing in the GPX code fails by
// exception: a problem is handed to a report with its code and goes on as documented, and a
// caller that does not care passes no report at all.
#pragma once

#include <string>

namespace gpx {

class Node;

// The report codes; their texts are those ReportText gives.
enum ReportCode : int {
    kReportOk = 0,
    kReportAlreadyPresent = 1,
    kReportUnknownChild = 2,
    kReportMandatoryMissing = 3,
    kReportRemoveUnknown = 4,
    kReportIncorrectValue = 5,
    kReportDoubleGpx = 6,
    kReportNoGpx = 7,
    kReportMisformedLayout = 8,
    kReportInsertBeforeNotFound = 9,
};

// The fixed English text of a code ("Unknown warning" for any code outside the table).
const char* ReportText(int code) noexcept;

class Report {
public:
    virtual ~Report() = default;
    // node: the node concerned or null; text: extra detail, often empty.
    virtual void Message(const Node* node, int code, const std::string& text) = 0;
};

// Prints each message as one line on the standard error stream, for example
// "Element rte : Unknown child node added: foo.".
class ReportCerr : public Report {
public:
    void Message(const Node* node, int code, const std::string& text) override;
};

}  // namespace gpx
