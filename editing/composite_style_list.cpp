// Loading, parsing and clearing of the composite style lists; see composite_style_list.h.
#include "editing/composite_style_list.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "portrayal/view/render_thread.h"
#include "presentation/instruction.h"
#include "presentation/instruction_text.h"
#include "store/config_db.h"

// Holds the program's three style lists and changes their content as a whole. Load passes
// configuration text or the built-in JSON to ParseJson, which builds a complete new list beside
// the current one and drops instructions that do not suit the kind. Replace then swaps it in while
// the render thread is paused; Clear swaps in an empty list the same way. The name index holds
// plain pointers into the entries, so the two must change together.
CompositeStyleList g_pointStyles(1);
CompositeStyleList g_lineStyles(2);
CompositeStyleList g_areaStyles(3);

CompositeStyleList* StylesOfKind(std::uint8_t kind) noexcept
{
    switch (kind) {
    case 1: return &g_pointStyles;
    case 2: return &g_lineStyles;
    case 3: return &g_areaStyles;
    default: return nullptr;
    }
}

namespace {

bool IsStyleKind(std::uint8_t kind) noexcept { return kind >= 1 && kind <= 3; }

}  // namespace

CompositeStyleList::~CompositeStyleList()
{
    // At exit the render thread has ended, so this deletes directly.
    Clear();
}

std::string_view CompositeStyleList::ConfigKey(std::uint8_t kind) noexcept
{
    switch (kind) {
    case 1: return "CompositeStylesP";
    case 2: return "CompositeStylesL";
    case 3: return "CompositeStylesA";
    default: return {};
    }
}

bool CompositeStyleList::KeepsInstruction(std::uint8_t kind, std::uint8_t type) noexcept
{
    using namespace Tavrik;
    switch (kind) {
    case 1: return type == kInstSY || type == kInstSYD;
    case 2: return type == kInstLS || type == kInstLC || type == kInstSL;
    case 3: return type == kInstLS || type == kInstLC || type == kInstAC || type == kInstAP || type == kInstSL;
    default: return false;
    }
}

void CompositeStyleList::Load()
{
    if (!IsStyleKind(kind)) return;
    bool found = false;
    // The flag decides, not the text: a key that is present but empty goes to ParseJson, fails to
    // parse there and leaves the list alone, without falling back to the defaults.
    const std::string text = Tavrik::g_configDb.GetConfigText(ConfigKey(kind), &found);
    ParseJson(found ? text : std::string(DefaultJson(kind)));
}

bool CompositeStyleList::ParseJson(const std::string& text)
{
    if (!IsStyleKind(kind)) return false;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (!document.is_array()) return true;
    std::vector<std::unique_ptr<CompositeStyle>> parsed;
    std::map<std::string, CompositeStyle*> parsedByName;
    for (const auto& element : document) {
        if (!element.is_object()) continue;
        const auto name = element.find("name");
        const auto inst = element.find("inst");
        // An element without both texts is skipped by itself; the rest of the array still loads.
        if (name == element.end() || inst == element.end() || !name->is_string() || !inst->is_string()) continue;
        auto style = std::make_unique<CompositeStyle>();
        style->name = name->get<std::string>();
        Tavrik::ParseInstructions(inst->get<std::string>(), style->instructions);
        auto& instructions = style->instructions;
        // A style that loses all its instructions here still enters the list, with none.
        instructions.erase(std::remove_if(instructions.begin(), instructions.end(),
                                          [this](const auto& instruction) {
                                              return !KeepsInstruction(kind, instruction->type);
                                          }),
                           instructions.end());
        // The pointer stays valid when the unique_ptr moves and the vector grows, because the
        // style itself does not move. Of two styles with one name both stay in the entries, and
        // the index leads to the later.
        parsedByName[style->name] = style.get();
        parsed.push_back(std::move(style));
    }
    Replace(std::move(parsed), std::move(parsedByName));
    return true;
}

void CompositeStyleList::Clear()
{
    // An empty list returns before the pause, so clearing it again does not stop the render
    // thread.
    if (entries.empty() && byName.empty()) return;
    Replace({}, {});
}

void CompositeStyleList::Replace(std::vector<std::unique_ptr<CompositeStyle>> newEntries,
                                 std::map<std::string, CompositeStyle*> newByName)
{
    // The old styles leave the list while the render thread stands and are deleted after it
    // goes on: nothing it can reach points at them any more.
    Tavrik::WithRenderThreadPaused([&] {
        entries.swap(newEntries);
        byName.swap(newByName);
    });
}

const CompositeStyle* CompositeStyleList::Find(const std::string& name) const
{
    const auto found = byName.find(name);
    return found != byName.end() ? found->second : nullptr;
}
