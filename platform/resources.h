// Resources compiled into the program, found by the names the program gives them
// ("IDR_TAVRIK_PSLB", "IDR_TAVRIK_DICT", ...). They stand in for the executable's own resource
// section: read-only bytes that live as long as the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Tavrik {

// The bytes of the embedded resource `name` of type `type`, or an empty span when the program
// holds no such resource. Data files have the type "TAVRIK_RES", images "PNG" and the window
// icon "ICON"; images and the icon are named by their decimal resource ids ("168").
std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type = "TAVRIK_RES");

namespace detail {
struct EmbeddedResource {
    const char* name;
    const char* type;
    const unsigned char* begin;
    const unsigned char* end;
};
// Generated at configuration time; each ends with an entry whose name is null. The second table
// holds the files made by tools that link the engine (the base maps); only the window's programs
// link it, so elsewhere its address is null.
extern const EmbeddedResource kEmbeddedResources[];
extern const EmbeddedResource kEngineBuiltResources[] __attribute__((weak));
}  // namespace detail

}  // namespace Tavrik
