// The order of the line styles and patterns in the shipped container: instructions and stored
// styles keep these positions, so a container lists these names first and in this order.
#pragma once

#include <string>
#include <vector>

namespace Tavrik::PslbBuilder {

const std::vector<std::string>& ShippedLinestyleOrder();
const std::vector<std::string>& ShippedPatternOrder();

}  // namespace Tavrik::PslbBuilder
