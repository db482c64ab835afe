#include "raster/byte_order.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the process: a wrong order letter is a defect of the caller.
[[noreturn]] void BadOrder() {
  std::printf("\norder must be 'm' or 'l'!\n");
  std::fflush(stdout);
  std::exit(1);
}

constexpr bool kHostLittle = (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

// True when bytes stored in `order` must be reversed for this host.
bool NeedsSwap(char order) {
  if (order == 'l') return !kHostLittle;
  if (order == 'm') return kHostLittle;
  BadOrder();
}

// Reverses n bytes in place.
void Reverse(unsigned char* p, size_t n) {
  for (size_t i = 0; i < n / 2; ++i) {
    const unsigned char c = p[i];
    p[i] = p[n - 1 - i];
    p[n - 1 - i] = c;
  }
}

template <class T>
T Load(const void* bytes, char order) {
  unsigned char tmp[sizeof(T)];
  std::memcpy(tmp, bytes, sizeof(T));
  if (NeedsSwap(order)) Reverse(tmp, sizeof(T));
  T value;
  std::memcpy(&value, tmp, sizeof(T));
  return value;
}

template <class T>
void Store(T value, void* bytes, char order) {
  unsigned char tmp[sizeof(T)];
  std::memcpy(tmp, &value, sizeof(T));
  if (NeedsSwap(order)) Reverse(tmp, sizeof(T));
  std::memcpy(bytes, tmp, sizeof(T));
}

}  // namespace

char endi() {
  return kHostLittle ? 'l' : 'm';
}

uint32_t ch2uint4(const void* bytes, char order) {
  return Load<uint32_t>(bytes, order);
}
int16_t ch2int2(const void* bytes, char order) {
  return Load<int16_t>(bytes, order);
}
int32_t ch2int4(const void* bytes, char order) {
  return Load<int32_t>(bytes, order);
}
float ch2float4(const void* bytes, char order) {
  return Load<float>(bytes, order);
}
double ch2double8(const void* bytes, char order) {
  return Load<double>(bytes, order);
}

void short2ch(int16_t value, void* bytes, char order) {
  Store(value, bytes, order);
}
