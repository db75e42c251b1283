#pragma once
// The model family the program lays its pages out for. It picks the advanced
// settings dialog, the volume layout of the record, the optional controls and
// the product information shown.

namespace lumitra::sqbxdset {

enum class PageVariant : int {
    Standard = 0,   // QBX310D, QBX320D, and any terminal not known
    Qbx330dx = 1,
    Qp9000dlx = 2,
    Qbx150d = 5,
};

// The variant of a model lookup result (1 QBX310D, 2 QBX320D, 3 QBX330DX,
// 4 QP9000DLX, 5 QBX150D, 0 unknown).
PageVariant pageVariantOfLookup(int lookupResult);

}  // namespace lumitra::sqbxdset
