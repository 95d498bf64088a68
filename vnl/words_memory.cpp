// Memory words: cells of 8 bytes, 16- and 8-bit values read sign-extended,
// doubles and vectors of three doubles. Addresses are used as given; only
// the never-mapped lowest page range is refused.
#include "vnl/vnl_internal.h"

#include <cstring>

namespace {

void *At(VnlContext *c, VnlCell address)
{
    VnlCheckAddress(c, address);
    return reinterpret_cast<void *>(address);
}

template <typename T>
T Load(VnlContext *c, VnlCell address)
{
    T value{};
    if (void *p = At(c, address); p && address >= 65536)
        std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void Save(VnlContext *c, VnlCell address, T value)
{
    if (void *p = At(c, address); p && address >= 65536)
        std::memcpy(p, &value, sizeof value);
}

}  // namespace

void VnlCheckAddress(VnlContext *c, VnlCell address)
{
    if (address >= 0 && address < 65536)
        VnlError(c, 2060);
}

const char *VnlTextAt(VnlContext *c, VnlCell address)
{
    VnlCheckAddress(c, address);
    if (address >= 0 && address < 65536)
        return nullptr;
    return reinterpret_cast<const char *>(address);
}

void VnlFetchWord(VnlContext *c) { VnlPushInt(c, Load<int64_t>(c, VnlPopInt(c))); }

void VnlStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    int64_t n = VnlPopInt(c);
    Save<int64_t>(c, a, n);
}

void VnlWFetchWord(VnlContext *c) { VnlPushInt(c, Load<int16_t>(c, VnlPopInt(c))); }

void VnlWStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    int64_t n = VnlPopInt(c);
    Save<int16_t>(c, a, static_cast<int16_t>(n));
}

void VnlBFetchWord(VnlContext *c) { VnlPushInt(c, Load<int8_t>(c, VnlPopInt(c))); }

void VnlBStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    int64_t n = VnlPopInt(c);
    Save<int8_t>(c, a, static_cast<int8_t>(n));
}

void VnlFFetchWord(VnlContext *c) { VnlPushFloat(c, Load<double>(c, VnlPopInt(c))); }

void VnlFStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    double p = VnlPopFloat(c);
    Save<double>(c, a, p);
}

void VnlVFetchWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    double x = Load<double>(c, a), y = Load<double>(c, a + 8), z = Load<double>(c, a + 16);
    VnlPushFloat(c, x);
    VnlPushFloat(c, y);
    VnlPushFloat(c, z);
}

void VnlVStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    double z = VnlPopFloat(c), y = VnlPopFloat(c), x = VnlPopFloat(c);
    Save<double>(c, a, x);
    Save<double>(c, a + 8, y);
    Save<double>(c, a + 16, z);
}
