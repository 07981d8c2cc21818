// The expat side of the GPX parser and the moves of its current node.
#include "overlays/gpx/parser.h"

#include "overlays/gpx/report.h"

#include <expat.h>

#include <cstring>

namespace gpx {

namespace {

// Handlers that swallow what the model has no place for: declarations, processing
// instructions, comments, CDATA markers and namespace declarations. The default handler is
// installed through XML_SetDefaultHandlerExpand so that internal entities are still expanded.
void IgnoreXmlDecl(void*, const XML_Char*, const XML_Char*, int) {}
void IgnoreProcessingInstruction(void*, const XML_Char*, const XML_Char*) {}
void IgnoreComment(void*, const XML_Char*) {}
void IgnoreCdata(void*) {}
void IgnoreNamespaceStart(void*, const XML_Char*, const XML_Char*) {}
void IgnoreNamespaceEnd(void*, const XML_Char*) {}
void IgnoreDefault(void*, const XML_Char*, int) {}

}  // namespace

// Expat is still held here only when parsing ended before a final or failed block, as Parse frees
// it and clears the pointer otherwise. The node tree is left alone, being owned by g_gpxNodes.
Parser::~Parser()
{
    if (expat_ != nullptr) XML_ParserFree(expat_);
}

bool Parser::Parse(const char* bytes, int length, bool final)
{
    // A document that failed stays failed: a later block cannot start a new one mid-way.
    if (!errorText_.empty() || stopped_) return false;
    if (expat_ == nullptr) {
        expat_ = XML_ParserCreate(nullptr);
        if (expat_ == nullptr) return false;
        // The handlers are static functions, so each gets this Parser back through the user
        // pointer.
        XML_SetUserData(expat_, this);
        XML_SetElementHandler(expat_, &Parser::ExpatStartElement, &Parser::ExpatEndElement);
        XML_SetCharacterDataHandler(expat_, &Parser::ExpatCharacterData);
        XML_SetXmlDeclHandler(expat_, &IgnoreXmlDecl);
        XML_SetProcessingInstructionHandler(expat_, &IgnoreProcessingInstruction);
        XML_SetCommentHandler(expat_, &IgnoreComment);
        XML_SetCdataSectionHandler(expat_, &IgnoreCdata, &IgnoreCdata);
        XML_SetNamespaceDeclHandler(expat_, &IgnoreNamespaceStart, &IgnoreNamespaceEnd);
        XML_SetDefaultHandlerExpand(expat_, &IgnoreDefault);
    }
    const bool ok = XML_Parse(expat_, bytes, length, final ? 1 : 0) == XML_STATUS_OK;
    // Between blocks the text stays pending, so a value split as "47." and "51" is stored as
    // "47.51". After a failure no end tag will flush it, and this call saves what was read into
    // the current node.
    if (final || !ok) FlushText();
    // A read ended by Stop returns false with an empty error text, which tells it from a malformed
    // document. The details must be fetched before the expat parser is freed below.
    if (!ok && !stopped_) {
        const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(expat_));
        errorText_ = tooDeep_ ? "elements nested too deeply" : text != nullptr ? text : "";
        errorLine_ = static_cast<std::int32_t>(XML_GetCurrentLineNumber(expat_));
        // Expat counts lines from 1 but columns from 0.
        errorColumn_ = static_cast<std::int32_t>(XML_GetCurrentColumnNumber(expat_));
    }
    if (final || !ok) {
        // After a failure expat accepts no further block; the caller stops at the first one.
        XML_ParserFree(expat_);
        expat_ = nullptr;
    }
    return ok;
}

// Stop may be called from inside a handler, where freeing expat is not allowed. It only asks expat
// to abort; XML_Parse then returns an error and Parse does the freeing. Before the first block or
// after the last there is nothing to stop and the call has no effect.
void Parser::Stop()
{
    if (stopped_ || expat_ == nullptr) return;
    stopped_ = true;
    XML_StopParser(expat_, XML_FALSE);
}

void Parser::ExpatStartElement(void* user, const char* name, const char** attributes)
{
    auto* parser = static_cast<Parser*>(user);
    // Checked before the model is touched, so the element one level too deep gets no node.
    // Node::Validate and Node::CopyFrom recurse once per level, and this limit also bounds their
    // stack use on a parsed tree.
    if (++parser->depth_ > kMaxDepth) {
        parser->tooDeep_ = true;
        XML_StopParser(parser->expat_, XML_FALSE);
        return;
    }
    // Pending text belongs to the enclosing element and must be stored before current_ moves to
    // the new one.
    parser->FlushText();
    parser->OnStartElement(name);
    // The array alternates names and values and ends with a null name. Each attribute is treated
    // as a small element: for lat="47.5", current_ moves from the point to its lat node, takes the
    // text, and moves back.
    for (const char** pair = attributes; pair[0] != nullptr; pair += 2) {
        parser->OnAttribute(pair[0]);
        const std::size_t length = std::strlen(pair[1]);
        // Cut in the same way as character data: with a limit of 10, a 25-byte value keeps 11
        // bytes, and the extra byte shows that it was too long.
        parser->OnText(length <= parser->textLimit_ ? std::string(pair[1], length)
                                                   : std::string(pair[1], parser->textLimit_ + 1));
        parser->OnEndElement();
    }
}

void Parser::ExpatEndElement(void* user, const char*)
{
    auto* parser = static_cast<Parser*>(user);
    --parser->depth_;
    // The flush must come before the step to the parent, or the text would be stored there.
    parser->FlushText();
    parser->OnEndElement();
}

// Expat may deliver one text in several pieces, at line breaks, entities or block ends, so they
// are gathered here. With a limit of 10 and pieces of 8 and 5 bytes, the second has room for 2 and
// adds 3, giving 11; later pieces are dropped.
void Parser::ExpatCharacterData(void* user, const char* text, int length)
{
    auto* parser = static_cast<Parser*>(user);
    std::string& pending = parser->pendingText_;
    // This test also keeps the subtraction for room from wrapping below zero.
    if (pending.size() > parser->textLimit_) return;
    // A piece that does not fit is kept up to one byte past the limit: the mark of a cut text.
    const std::size_t room = parser->textLimit_ - pending.size();
    const auto size = static_cast<std::size_t>(length);
    pending.append(text, size <= room ? size : room + 1);
}

void Parser::FlushText()
{
    // An element without text never gets a SetValue call, whereas an attribute with an empty value
    // does, since attributes go to OnText directly.
    if (pendingText_.empty()) return;
    OnText(pendingText_);
    pendingText_.clear();
}

void Parser::OnStartElement(const std::string& name)
{
    // The name is matched at any depth and in any case. The first gpx becomes the root; a later
    // one is only reported and makes no node.
    if (EqualsNoCase(name, "gpx")) {
        if (root_ == nullptr) {
            root_ = Register(new GPX());
            current_ = root_;
        } else if (report_ != nullptr) {
            report_->Message(root_, kReportDoubleGpx, {});
        }
        return;
    }
    // There is no current node before the gpx tag or after its end, so elements there are reported
    // and skipped.
    if (current_ != nullptr)
        current_ = current_->AddChild(name, kElement, report_);
    else if (report_ != nullptr)
        report_->Message(nullptr, kReportNoGpx, {});
}

void Parser::OnAttribute(const std::string& name)
{
    if (current_ != nullptr)
        current_ = current_->AddChild(name, kAttribute, report_);
    else if (report_ != nullptr)
        report_->Message(nullptr, kReportNoGpx, {});
}

void Parser::OnEndElement()
{
    // Ends attributes as well as elements. It relies on the parent of a node being the one that
    // was current before it.
    if (current_ != nullptr)
        current_ = current_->Parent();
    else if (report_ != nullptr)
        report_->Message(nullptr, kReportMisformedLayout, {});
}

void Parser::OnText(const std::string& text)
{
    // SetValue replaces the value, which is why text has to arrive here in one piece.
    if (current_ != nullptr)
        current_->SetValue(text);
    else if (report_ != nullptr)
        report_->Message(nullptr, kReportMisformedLayout, {});
}

bool ParseStream(std::istream& in, Parser& parser)
{
    char block[kParseBlockSize];
    while (in.good()) {
        in.read(block, sizeof block);
        const auto count = static_cast<std::size_t>(in.gcount());
        // A short read marks the last block. A file that fills its blocks exactly needs one more
        // round, which passes zero bytes as the final block; an empty file does so at once and
        // fails, as expat finds no element.
        if (!parser.Parse(block, static_cast<int>(count), count < sizeof block)) return false;
    }
    return true;
}

}  // namespace gpx
