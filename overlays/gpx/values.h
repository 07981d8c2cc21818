// The value classes of the GPX model: nodes whose text has a form of its own (a decimal, a
// latitude, a fix kind, ...). They declare no children; Validate adds the check of the text to
// the node's own checks and reports a wrong text with code 5.
#pragma once

#include "overlays/gpx/node.h"

namespace gpx {

// Any text.
class String : public Node {
public:
    using Node::Node;
};

class URI : public String {
public:
    using String::String;
};

class Extensions : public String {
public:
    using String::String;
};

class DateTime : public Node {
public:
    using Node::Node;
};

// Optional white space, decimal digits (possibly none), optional white space.
class Unsigned : public Node {
public:
    using Node::Node;
    bool Validate(Report* report) override;
};

// Exactly "2d", "3d", "dgps", "pps" or "none".
class Fix : public Node {
public:
    using Node::Node;
    bool Validate(Report* report) override;
};

// Like Unsigned, and at most 1023.
class DGPSStation : public Node {
public:
    using Node::Node;
    bool Validate(Report* report) override;
};

class Decimal : public Node {
public:
    using Node::Node;
    bool Validate(Report* report) override;

    // Optional white space, optional sign, digits, optional "." and digits, optional white
    // space, nothing more; no exponent. The value is accumulated in a 32-bit float, as the
    // range checks compare it. White space only (or nothing) is 0.
    static bool Parse(const std::string& text, float& value) noexcept;

protected:
    // The range the value must lie in, bounds included; the whole float line by default.
    virtual bool InRange(float) const noexcept { return true; }
};

class Latitude : public Decimal {
public:
    using Decimal::Decimal;

protected:
    bool InRange(float value) const noexcept override { return value >= -90.0f && value <= 90.0f; }
};

class Longitude : public Decimal {
public:
    using Decimal::Decimal;

protected:
    bool InRange(float value) const noexcept override { return value >= -180.0f && value <= 180.0f; }
};

class Degrees : public Decimal {
public:
    using Decimal::Decimal;

protected:
    bool InRange(float value) const noexcept override { return value >= 0.0f && value <= 360.0f; }
};

}  // namespace gpx
