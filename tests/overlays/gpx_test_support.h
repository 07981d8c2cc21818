// Helpers of the GPX tests: a report that records what it is told, and parsing from memory.
#pragma once

#include "overlays/gpx/elements.h"
#include "overlays/gpx/parser.h"
#include "overlays/gpx/report.h"
#include "overlays/gpx/writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Tavrik::test {

struct ReportedMessage {
    std::string nodeName;  // empty when no node was given
    int code;
    std::string text;
};

class RecordingReport : public gpx::Report {
public:
    void Message(const gpx::Node* node, int code, const std::string& text) override
    {
        messages.push_back({node != nullptr ? node->Name() : std::string(), code, text});
    }
    int Count(int code) const
    {
        int n = 0;
        for (const auto& m : messages) n += m.code == code ? 1 : 0;
        return n;
    }
    std::vector<ReportedMessage> messages;
};

// Every test leaves the registry as it found it: empty.
class GpxTest : public ::testing::Test {
protected:
    void TearDown() override { gpx::DeleteAllNodes(); }

    // Parses a whole document through the same block loop as the file imports.
    gpx::GPX* ParseText(const std::string& text, gpx::Report* report = nullptr, bool* complete = nullptr)
    {
        std::istringstream in(text);
        parser_ = std::make_unique<gpx::Parser>(report);
        const bool ok = gpx::ParseStream(in, *parser_);
        if (complete != nullptr) *complete = ok;
        return parser_->Root();
    }
    const gpx::Parser& LastParser() const { return *parser_; }

    static std::string WriteText(const gpx::Node* node)
    {
        std::ostringstream out;
        EXPECT_TRUE(gpx::Writer().Write(out, node));
        return out.str();
    }

private:
    std::unique_ptr<gpx::Parser> parser_;
};

}  // namespace Tavrik::test
