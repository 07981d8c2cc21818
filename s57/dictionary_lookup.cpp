// Dictionary questions of the S-57 reader and feature model.
#include "s57/dictionary_lookup.h"

#if __has_include("store/s57_dictionary.h")
#include "store/s57_dictionary.h"
#define TAVRIK_HAS_S57_DICTIONARY 1
#endif

namespace Tavrik {

#ifdef TAVRIK_HAS_S57_DICTIONARY
int32_t AttributeCodeOf(const S57Dictionary* dictionary, std::string_view acronym) {
  if (dictionary == nullptr) return 0;
  const auto* definition = dictionary->AttributeCode(std::string(acronym));
  return definition != nullptr ? definition->code : 0;
}

int ClassKindOf(const S57Dictionary* dictionary, int32_t objectClass) {
  if (dictionary == nullptr) return kUnknownClassKind;
  const auto* definition = dictionary->FindClass(objectClass);
  return definition != nullptr ? definition->kind : kUnknownClassKind;
}
#else
// The dictionary's store is not part of this build yet: nothing is known.
int32_t AttributeCodeOf(const S57Dictionary*, std::string_view) { return 0; }
int ClassKindOf(const S57Dictionary*, int32_t) { return kUnknownClassKind; }
#endif

}  // namespace Tavrik
