// Dictionary questions of the S-57 reader and feature model.
#include "s57/dictionary_lookup.h"

#include "store/s57_dictionary.h"

namespace Tavrik {

// Both lookups give a plain value in place of a null dictionary or a missing definition, so
// callers need no null check. The fallbacks differ because 0 is a real class kind.
int32_t AttributeCodeOf(const S57Dictionary* dictionary, std::string_view acronym) {
  if (dictionary == nullptr) return 0;
  const S57AttrDef* definition = dictionary->AttributeCode(acronym);
  return definition != nullptr ? definition->code : 0;
}

int ClassKindOf(const S57Dictionary* dictionary, int32_t objectClass) {
  if (dictionary == nullptr) return kUnknownClassKind;
  const S57ClassDef* definition = dictionary->FindClass(objectClass);
  return definition != nullptr ? definition->kind : kUnknownClassKind;
}

}  // namespace Tavrik
