// Byte-order helpers shared by every module that reads binary data.
//
// Order letters: 'l' least significant byte first, 'm' most significant byte
// first.  The readers and the writer end the process with status 1 on any other
// letter, after printing "\norder must be 'm' or 'l'!\n" on the standard
// output: a wrong letter is a programming error, not a data error.
#pragma once

#include <cstdint>

// Order letter of this host.
char endi();

// Values stored in the given order at `bytes` (no alignment needed).
uint32_t ch2uint4(const void* bytes, char order);
int16_t ch2int2(const void* bytes, char order);
int32_t ch2int4(const void* bytes, char order);
float ch2float4(const void* bytes, char order);
double ch2double8(const void* bytes, char order);

// Stores the value at `bytes` in the given order.
void short2ch(int16_t value, void* bytes, char order);
