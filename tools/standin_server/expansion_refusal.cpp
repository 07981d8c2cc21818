#include "tools/standin_server/expansion_refusal.h"

#include "tools/drawing_converter/converter_command.h"
#include "tools/drawing_expansion/drawing_expansion.h"

namespace Tavrik::Standin {

bool WithinExpansionLimits(std::string_view drawing, std::string& error) {
    const auto refusal = [&error](const std::string& reason) {
        error = reason + "，整幅图纸未转换";
        return false;
    };
    switch (MeasureDrawingExpansion(drawing).verdict) {
    case ExpansionVerdict::kWithinLimits: return true;
    case ExpansionVerdict::kDamaged:
        error = kUnreadableDrawing;
        return false;
    case ExpansionVerdict::kInsertionTooLarge:
        return refusal("图纸过大：一次块插入展开后超过" + std::to_string(kMaxInsertionPoints) + "个点");
    case ExpansionVerdict::kTooLarge:
        return refusal("图纸过大：块插入展开后共超过" + std::to_string(kMaxInsertedPoints) + "个点");
    case ExpansionVerdict::kNestedTooDeep:
        return refusal("图纸的块嵌套超过" + std::to_string(kMaxBlockNesting) + "层");
    case ExpansionVerdict::kInsertsItself: return refusal("图纸的块插入了自身");
    }
    return false;
}

}  // namespace Tavrik::Standin
