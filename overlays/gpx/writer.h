// Writes a GPX document (or any node of one) as XML text: one blank of indentation per level,
// a node without element children on one line, CR LF line ends, the XML declaration before a
// GPX root.
#pragma once

#include <ostream>
#include <string>

namespace gpx {

class Node;

class Writer {
public:
    virtual ~Writer() = default;

    // Returns whether the stream is still good after the whole document went to it.
    bool Write(std::ostream& out, const Node* node);

    // The value as XML character data: the five markup characters as entities, carriage returns
    // (and in attributes tabs and line feeds) as character references so that they read back
    // unchanged, characters XML 1.0 does not allow dropped, and bytes that are not UTF-8
    // replaced by U+FFFD, so that every file written reads back with any XML parser.
    static void Escape(const std::string& value, bool attribute, std::string& out);

private:
    // Appends the node's text to `out` and hands what `out` holds to `stream` whenever it has
    // grown past a block, so that a written document is never held whole in memory.
    void WriteNode(const Node& node, int level, std::string& out, std::ostream& stream);
};

}  // namespace gpx
