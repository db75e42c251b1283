// The terminal's reply as it arrives on the serial line: collected byte by
// byte in reads of at most what is safe, then classified.

#include "lumitra/devicelink/reply.h"
#include "property.h"

#include <cstdint>
#include <cstddef>

using namespace lumitra::devicelink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReplyAssembler reply;
    size_t position = 0;
    while (!reply.complete() && position < size) {
        // A read never asks for more than may be read without passing the
        // reply's end; the line gives what it has.
        const size_t safe = reply.bytesSafeToRead();
        FUZZ_PROPERTY(safe >= 1);
        const size_t chunk = std::min(safe, size - position);
        for (size_t i = 0; i < chunk; ++i) {
            const bool done = reply.take(data[position++]);
            FUZZ_PROPERTY(done == reply.complete());
            FUZZ_PROPERTY(!done || i + 1 == chunk);  // never read past the end
        }
    }
    FUZZ_PROPERTY(reply.received() <= kReplyByteLimit);
    FUZZ_PROPERTY(reply.text().size() <= reply.received());
    const int code = static_cast<int>(classifyReply(reply.text()));
    FUZZ_PROPERTY(code >= -1 && code <= 4);
    return 0;
}
