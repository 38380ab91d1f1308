// The table that cmake/po_to_cpp.cmake makes from a gettext catalogue.
#ifndef FDPRESERVE_MESSAGES_CATALOGUE_H_
#define FDPRESERVE_MESSAGES_CATALOGUE_H_

#include <cstddef>

namespace fdpreserve::messages {

// One message: the English text (msgid) and its translation; for a message
// with a plural, the English plural and the two forms, for n == 1 and for
// any other n. Texts are UTF-8.
struct CatalogueEntry {
  const char* english;
  const char* english_plural;  // nullptr for a message without one
  const char* translated;
  const char* translated_plural;  // nullptr for a message without one
};

// po/hu.po, in the order of the file.
extern const CatalogueEntry kHungarian[];
extern const std::size_t kHungarianSize;

}  // namespace fdpreserve::messages

#endif  // FDPRESERVE_MESSAGES_CATALOGUE_H_
