#include "envisat/envisat_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "envisat/product_header.h"

namespace {

int has_code(const char* path, const char* code) {
  const size_t n = std::strlen(code);
  char name[kMphProduct.width];
  // Only the characters compared have to be there.
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    errno = 0;
    return 0;
  }
  size_t got = 0;
  if (std::fseek(f, static_cast<long>(kMphProduct.offset), SEEK_SET) == 0)
    got = std::fread(name, 1, sizeof name, f);
  std::fclose(f);
  return got >= n && std::memcmp(name, code, n) == 0 ? 1 : 0;
}

}  // namespace

int EnvisatTypes::is_wss(const char* path) {
  return has_code(path, "ASA_WSS");
}
int EnvisatTypes::is_dorvor(const char* path) {
  return has_code(path, "DOR_VOR");
}
int EnvisatTypes::is_dorpor(const char* path) {
  return has_code(path, "DOR_POR");
}
int EnvisatTypes::is_xca(const char* path) {
  return has_code(path, "ASA_XCA");
}
int EnvisatTypes::is_ins(const char* path) {
  return has_code(path, "ASA_INS");
}
