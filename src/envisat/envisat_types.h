// Recognition of ENVISAT product types by the product name of the main
// product header.
#pragma once

// Stateless: every test takes the path of the file to look at and gives 1
// when the product name (main product header offset 9) begins with its code,
// compared case-sensitively, else 0; a file that cannot be opened or is too
// short gives 0 and leaves errno cleared.
class EnvisatTypes {
 public:
  static int is_wss(const char* path);     // ASA_WSS
  static int is_dorvor(const char* path);  // DOR_VOR
  static int is_dorpor(const char* path);  // DOR_POR
  static int is_xca(const char* path);     // ASA_XCA
  static int is_ins(const char* path);     // ASA_INS
};
