/*
 * Maps model lookup results to page variants; 1, 2, 0 and any other value fall to Standard.
 */
#include "lumitra/sqbxdset/page_variant.h"

namespace lumitra::sqbxdset {

PageVariant pageVariantOfLookup(int lookupResult) {
    switch (lookupResult) {
        case 3: return PageVariant::Qbx330dx;
        case 4: return PageVariant::Qp9000dlx;
        case 5: return PageVariant::Qbx150d;
        default: return PageVariant::Standard;
    }
}

}  // namespace lumitra::sqbxdset
