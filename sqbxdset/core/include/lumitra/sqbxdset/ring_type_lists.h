#pragma once
// The ring-type lists of the number page: items "1" ... "5", and on the
// QP9000DLX handset column also "0" (sorted to the top), which stands for
// ring type 6.

#include "lumitra/sqbxdset/page_variant.h"

namespace lumitra::sqbxdset {

inline constexpr int kNoSelection = -1;
// The value a list without a selection stands for; written as 0.
inline constexpr int kNoRingType = 0;

// Whether the list beside subscriber number `number` (0 ... 7) holds the
// extra item "0".
bool hasZeroItem(PageVariant variant, int number);

// The list position showing a ring type, or kNoSelection.
int ringTypeListPosition(PageVariant variant, int number, int ringType);

// The ring type a list position stands for (kNoSelection gives kNoRingType).
int ringTypeOfListPosition(PageVariant variant, int number, int position);

}  // namespace lumitra::sqbxdset
