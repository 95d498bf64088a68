// The ByteRun1 packer and unpacker (see byte_run1.h). The look-back over
// the bytes not yet written is kept as positions in the source row, so no
// run, however it starts, can outgrow a buffer.
#include "pictures/byte_run1.h"

#include <cstring>

namespace {

// A count of 1 to 128 gives control bytes 0 to 127. PackRow never passes 0: the final literal has
// at least one byte, and the flush before a run is guarded by run > held.
uint8_t *PutLiteral(uint8_t *out, const uint8_t *bytes, int count)
{
    *out++ = static_cast<uint8_t>(count - 1);
    std::memcpy(out, bytes, static_cast<size_t>(count));
    return out + count;
}

// Three equal bytes give -2, stored as 0xFE. With counts of 2 to 128 the control byte stays within
// -1 to -127 and never becomes -128, which the unpacker skips.
uint8_t *PutReplicate(uint8_t *out, uint8_t byte, int count)
{
    *out++ = static_cast<uint8_t>(-(count - 1));
    *out++ = byte;
    return out;
}

}  // namespace

int PackRow(const uint8_t **source, uint8_t **destination, int rowBytes)
{
    const uint8_t *src = *source;
    uint8_t *const start = *destination;
    uint8_t *out = start;
    // Bytes from `held` on are not written yet; `run` is where the latest
    // run of equal bytes began.
    int held = 0, run = 0;
    bool replicate = false;
    uint8_t last = src[0];
    for (int i = 1; i < rowBytes; ++i) {
        const uint8_t c = src[i];
        if (!replicate) {
            // Taking byte i as well would make 129 literals, so the 128 held ones go out first and
            // byte i starts afresh.
            if (i - held + 1 > 128) {
                out = PutLiteral(out, src + held, i - held);
                held = run = i;
            } else if (c == last) {
                // A run inside literals must reach three bytes before it pays to break them: A B B
                // C stays one literal of four, while A B B B becomes the literal A and a replicate
                // of three.
                if (i - run + 1 >= 3) {
                    if (run > held)
                        out = PutLiteral(out, src + held, run - held);
                    replicate = true;
                } else if (run == held) {
                    replicate = true;
                }
            } else {
                run = i;
            }
        } else if (c != last || i - run + 1 > 128) {
            out = PutReplicate(out, last, i - run);
            held = run = i;
            replicate = false;
        }
        last = c;
    }
    if (replicate)
        out = PutReplicate(out, last, rowBytes - run);
    else
        out = PutLiteral(out, src + held, rowBytes - held);
    *source = src + rowBytes;
    *destination = out;
    return static_cast<int>(out - start);
}

int UnpackByteRun1(const uint8_t **source, uint8_t **destination, int sourceBytes, int destinationBytes)
{
    const uint8_t *src = *source;
    uint8_t *dst = *destination;
    int s = sourceBytes, d = destinationBytes;
    int result = 0;
    while (d > 0) {
        // The control byte is charged to s here, so the checks below compare s with the run's data
        // bytes alone. A destination of 0 bytes reads nothing.
        if (--s < 0) {
            result = 1;
            break;
        }
        const int n = static_cast<int8_t>(*src);
        if (n >= 0) {
            if (s - (n + 1) < 0 || d - (n + 1) < 0) {
                result = 1;
                break;
            }
            std::memcpy(dst, src + 1, static_cast<size_t>(n + 1));
            src += n + 2;
            dst += n + 1;
            s -= n + 1;
            d -= n + 1;
        } else if (n != -128) {
            // A replicate run needs one more source byte, whatever its length: n = -2 reads one
            // byte and writes three.
            if (s - 1 < 0 || d - (-n + 1) < 0) {
                result = 1;
                break;
            }
            std::memset(dst, src[1], static_cast<size_t>(-n + 1));
            src += 2;
            dst += -n + 1;
            s -= 1;
            d -= -n + 1;
        } else {
            ++src;
        }
    }
    *source = src;
    *destination = dst;
    return result;
}
