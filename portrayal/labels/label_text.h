// The texts that TX and TE instructions stand for, composed from the attributes of the current
// feature (g_currentFeature).
//
// A TE's format comes from chart and style data, so it is never handed to printf as it stands:
// each directive is rebuilt from its flags, width and precision alone, length modifiers are
// dropped, the value is passed with the type of the conversion, and %n and %p append nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tavrik {

class InstBS;
class InstTE;
class InstTX;

// The text of an attribute by acronym: OBJNAM and INFORM prefer their national forms when that
// setting is on, NATSUR codes become words; empty when the feature lacks it.
std::string AttributeText(const std::string& acronym);
// The word of a NATSUR code; empty for an unknown code.
std::string NatsurWord(int code);

// The TX or TE text from values given by `valueOf` (an attribute acronym or field name).
std::string ComposeText(const InstTX& text, const std::function<std::string(const std::string&)>& valueOf);

// Fills a TE format with values, in order; empty when every value is empty.
std::string FormatWithValues(const std::string& format, const std::vector<std::string>& values);

// Whether the text group of a TX or TE is switched on (a group absent from the switches is off).
bool IsTextGroupShown(const InstBS& text);

// The text of a TX or TE for the current feature.
std::string TextOfInstruction(const InstTX& text);

}  // namespace Tavrik
