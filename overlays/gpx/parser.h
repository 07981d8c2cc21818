// Turns the bytes of a GPX file into a document of the GPX model. expat reads the XML; the parser
// only moves a current node through the tree on expat's element, attribute and text events. An
// attribute is handled like a child element that holds only text.
#pragma once

#include "overlays/gpx/elements.h"

#include <cstdint>
#include <istream>
#include <limits>
#include <string>

struct XML_ParserStruct;

namespace gpx {

class Report;

class Parser {
public:
    explicit Parser(Report* report) : report_(report) {}
    virtual ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Feeds one block; final marks the last one (which may be empty). Returns whether expat
    // accepted the block; on failure ErrorText, ErrorLine and ErrorColumn say what and where,
    // and every later block is refused. After Stop it returns false with no error.
    bool Parse(const char* bytes, int length, bool final);

    // Ends the reading where it stands; called from one of the On handlers while a block is
    // parsed. The rest of the block and every later block are not read.
    void Stop();
    bool Stopped() const noexcept { return stopped_; }

    // The document, or null while no "gpx" element has started. Registered in g_gpxNodes;
    // the parser never deletes it.
    GPX* Root() const noexcept { return root_; }
    const std::string& ErrorText() const noexcept { return errorText_; }
    // expat's count: lines from 1, columns from 0; both 0 until a block fails.
    std::int32_t ErrorLine() const noexcept { return errorLine_; }
    std::int32_t ErrorColumn() const noexcept { return errorColumn_; }

    // Keeps every text (an element's or an attribute's value) within maxBytes: a longer one
    // arrives cut to maxBytes + 1 bytes, enough to tell it from one that fits without holding a
    // text of any length whole. No limit unless set.
    void LimitTexts(std::size_t maxBytes) noexcept { textLimit_ = maxBytes; }

    virtual void OnStartElement(const std::string& name);
    virtual void OnAttribute(const std::string& name);
    virtual void OnEndElement();
    virtual void OnText(const std::string& text);

protected:
    // Where the next event goes; null before the root element and after it has ended.
    Node* Current() const noexcept { return current_; }

private:
    static void ExpatStartElement(void* user, const char* name, const char** attributes);
    static void ExpatEndElement(void* user, const char* name);
    static void ExpatCharacterData(void* user, const char* text, int length);
    // Hands the collected character data to OnText as one text.
    void FlushText();

    XML_ParserStruct* expat_ = nullptr;
    std::string errorText_;
    std::int32_t errorLine_ = 0;
    std::int32_t errorColumn_ = 0;
    Node* current_ = nullptr;
    GPX* root_ = nullptr;
    Report* report_;
    // expat splits one text at line ends and references: pieces that follow each other with no
    // element start or end between them are collected here and make up one value (collected,
    // not appended to the node piece by piece, which would copy a long text once per piece).
    std::string pendingText_;
    std::size_t textLimit_ = std::numeric_limits<std::size_t>::max();
    // Elements open at the moment; a document nested deeper than kMaxDepth is refused, so that
    // the recursive walks over the tree (writing, validating) stay far from the stack's end.
    int depth_ = 0;
    bool tooDeep_ = false;
    bool stopped_ = false;
};

// No GPX file nests more than a dozen levels, extensions included; 256 leaves room for any
// real extension schema.
constexpr int kMaxDepth = 256;

// expat reads a document in blocks of this size, the last one shorter (possibly empty).
constexpr std::size_t kParseBlockSize = 4096;

// Feeds a whole stream to the parser block by block, stopping at the first block that fails or
// at a Stop. Returns whether every block parsed; the root (if any) holds what was read either way.
bool ParseStream(std::istream& in, Parser& parser);

}  // namespace gpx
