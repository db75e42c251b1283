/*
 * Computes the record checksum: the first kSentBytes bytes are summed in an unsigned total, so no
 * step wraps at eight bits, and only the low eight bits are kept.
 */
#include "lumitra/sqbxdset/config_record.h"

#include <numeric>

namespace lumitra::sqbxdset {

uint8_t recordChecksum(const ConfigRecord& record) {
    const unsigned sum = std::accumulate(record.begin(), record.begin() + kSentBytes, 0u);
    return static_cast<uint8_t>(sum & 0xFFu);
}

}  // namespace lumitra::sqbxdset
