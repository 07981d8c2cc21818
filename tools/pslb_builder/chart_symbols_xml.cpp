// The XML form of the S-52 library. Per item: <name>, <description>, <vector> with <pivot x y> and
// (patterns) <distance min max>, <HPGL> (inside <vector> for symbols, beside it otherwise),
// <color-ref>, and for patterns <filltype> (S staggered, L linear) and <spacing> (C constant, S
// scaled). An item with a <bitmap> and no <HPGL> is a picture.
#include "tools/pslb_builder/chart_symbols_xml.h"

#include <expat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace Tavrik::PslbBuilder {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

class XmlItems {
public:
    explicit XmlItems(std::vector<SourceItem>& items) : items_(items) {}

    void Start(const char* element, const char** attributes)
    {
        const std::string name(element);
        const std::string parent = stack_.empty() ? std::string() : stack_.back();
        stack_.push_back(name);
        text_.clear();
        if (name == "symbol" || name == "line-style" || name == "pattern") {
            current_ = SourceItem();
            current_.kind = name == "symbol" ? ItemKind::kSymbol
                            : name == "line-style" ? ItemKind::kLinestyle
                                                   : ItemKind::kPattern;
            inItem_ = true;
            return;
        }
        if (!inItem_ || parent != "vector") return;
        if (name == "pivot") {
            current_.pivotX = Attribute(attributes, "x");
            current_.pivotY = Attribute(attributes, "y");
        } else if (name == "distance") {
            const int lo = Attribute(attributes, "min");
            const int hi = Attribute(attributes, "max");
            current_.fill.horzMin = current_.fill.vertMin = static_cast<std::int16_t>(lo);
            current_.fill.horzMax = current_.fill.vertMax = static_cast<std::int16_t>(hi);
        }
    }

    void End()
    {
        const std::string name = stack_.back();
        stack_.pop_back();
        if (!inItem_) return;
        if (name == "symbol" || name == "line-style" || name == "pattern") {
            items_.push_back(current_);
            inItem_ = false;
        } else if (name == "name" && stack_.size() >= 1 && IsItemElement(stack_.back())) {
            current_.name = text_;
        } else if (name == "description" && stack_.size() >= 1 && IsItemElement(stack_.back())) {
            current_.description = text_;
        } else if (name == "HPGL") {
            current_.vectors = text_;
        } else if (name == "color-ref") {
            current_.colorRefs = text_;
        } else if (name == "filltype") {
            current_.fill.fillType = text_ == "L" ? 1 : 0;
        } else if (name == "spacing") {
            current_.fill.spaceType = text_ == "S" ? 1 : 0;
        }
        text_.clear();
    }

    void Text(const char* data, int length) { text_.append(data, static_cast<std::size_t>(length)); }

private:
    static bool IsItemElement(const std::string& name)
    {
        return name == "symbol" || name == "line-style" || name == "pattern";
    }

    static int Attribute(const char** attributes, const char* key)
    {
        for (int i = 0; attributes[i] != nullptr; i += 2) {
            if (std::strcmp(attributes[i], key) == 0) return std::atoi(attributes[i + 1]);
        }
        return 0;
    }

    std::vector<SourceItem>& items_;
    std::vector<std::string> stack_;
    std::string text_;
    SourceItem current_;
    bool inItem_ = false;
};

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

bool ReadChartSymbolsXml(const std::string& path, std::vector<SourceItem>& items, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    XmlItems handler(items);
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(
        parser.get(),
        [](void* user, const XML_Char* name, const XML_Char** attributes) {
            static_cast<XmlItems*>(user)->Start(name, attributes);
        },
        [](void* user, const XML_Char*) { static_cast<XmlItems*>(user)->End(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* user, const XML_Char* data, int length) {
        static_cast<XmlItems*>(user)->Text(data, length);
    });
    std::vector<char> chunk(kReadChunk);
    bool done = false;
    while (!done) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<int>(in.gcount());
        done = got < static_cast<int>(chunk.size());
        if (XML_Parse(parser.get(), chunk.data(), got, done ? 1 : 0) != XML_STATUS_OK) {
            error = path + ": " + XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(parser.get()));
            return false;
        }
    }
    return true;
}

}  // namespace Tavrik::PslbBuilder
