/*
 * Maps ring-type codes to positions in a selection list and back. For the Qp9000dlx variant with a
 * number below kNumbersPerPort, the list has an extra first item that stands for ring type 6. That
 * item pushes the plain types 1 to 5 down one place.
 */
#include "lumitra/sqbxdset/ring_type_lists.h"

#include "lumitra/sqbxdset/working_settings.h"

namespace lumitra::sqbxdset {

namespace {

constexpr int kZeroItemRingType = 6;
constexpr int kPlainItems = 5;

}  // namespace

bool hasZeroItem(PageVariant variant, int number) {
    return variant == PageVariant::Qp9000dlx && number < kNumbersPerPort;
}

int ringTypeListPosition(PageVariant variant, int number, int ringType) {
    if (hasZeroItem(variant, number)) {
        if (ringType == kZeroItemRingType) return 0;
        return ringType >= 1 && ringType <= kPlainItems ? ringType : kNoSelection;
    }
    // Without the extra item, type 3 sits at position 2; with it, type 3 sits at position 3.
    return ringType >= 1 && ringType <= kPlainItems ? ringType - 1 : kNoSelection;
}

int ringTypeOfListPosition(PageVariant variant, int number, int position) {
    if (position == kNoSelection) return kNoRingType;
    if (hasZeroItem(variant, number)) return position == 0 ? kZeroItemRingType : position;
    return position + 1;
}

}  // namespace lumitra::sqbxdset
