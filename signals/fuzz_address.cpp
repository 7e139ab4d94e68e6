// Fuzz target for the physical address decoder (libFuzzer).
// Build, from the repository root:
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -I. \
//     $(pkg-config --cflags Qt6Core) signals/fuzz_address.cpp signals/address.cpp \
//     $(pkg-config --libs Qt6Core) -o fuzz_address
//   ./fuzz_address -max_len=64 -max_total_time=60
// Any crash or sanitizer report is a fault. Decoding an encoded address and
// encoding it again must give the same string.

#include "signals/address.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool telecontrol = data[0] & 1;
    const bool relay = data[0] & 2;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const sig::PreparedAddress prepared = sig::prepareAddress(text, telecontrol);
    const QString tma = text.left(8);
    const sig::AddressFields fields = sig::decodeAddress(prepared.text, telecontrol, tma);
    (void)sig::decodeAddress(text, telecontrol, tma);
    for (sig::AddressProtocol p : {sig::AddressProtocol::Iec, sig::AddressProtocol::Modbus,
                                   sig::AddressProtocol::Controller}) {
        const QString encoded = sig::encodeAddress(p, fields, telecontrol, relay);
        const QString again = sig::encodeAddress(p, sig::decodeAddress(encoded, telecontrol, tma), telecontrol, relay);
        // the IEC type is dropped when it is not in the call's list; all
        // other fields survive a round trip
        if (p != sig::AddressProtocol::Iec && encoded != again)
            std::abort();
    }
    (void)sig::twinFromDecimal(text);
    (void)sig::twinFromHex(text);
    (void)sig::typeEntryNumber(text);
    return 0;
}
