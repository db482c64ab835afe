#include "metadata_sections/poly_families.h"

int polyDC::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int polyDC::readpar(const char* file, const char* name) {
  static const LegacyKeys keys{"DCpoly", "DCpoly_azt0", "DCpoly_rgt0"};
  return readBlockOrLegacy(file, name, &keys);
}

int polyFR::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int polyFR::readpar(const char* file, const char* name) {
  static const LegacyKeys keys{"FRpoly", "FRpoly_azt0", "FRPoly_rgt0"};
  return readBlockOrLegacy(file, name, &keys);
}

int polySL2GR::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int polySL2GR::readpar(const char* file, const char* name) {
  static const LegacyKeys keys{"SL2GRpoly", "SL2GRpoly_azt0", "SL2GRpoly_rgt0"};
  return readBlockOrLegacy(file, name, &keys);
}

int polyGR2SL::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int polyGR2SL::readpar(const char* file, const char* name) {
  static const LegacyKeys keys{"GR2SLpoly", "GR2SLpoly_azt0", "GR2SLpoly_rgt0"};
  return readBlockOrLegacy(file, name, &keys);
}

int polySL2THETA::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int polySL2THETA::readpar(const char* file, const char* name) {
  static const LegacyKeys keys{"SL2THETApoly", "SL2THETApoly_azt0", "SL2THETApoly_rgt0"};
  return readBlockOrLegacy(file, name, &keys);
}

int polySL2PHI::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int polySL2PHI::readpar(const char* file, const char* name) {
  static const LegacyKeys keys{"SL2PHIpoly", "SL2PHIpoly_azt0", "SL2PHIpoly_rgt0"};
  return readBlockOrLegacy(file, name, &keys);
}

int extended_polyDC::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int extended_polyDC::readpar(const char* file, const char* name) {
  return readBlockOrLegacy(file, name, nullptr);
}

int extended_polyFR::writepar(const char* file, const char* name) {
  return writeBlock(file, name);
}
int extended_polyFR::readpar(const char* file, const char* name) {
  return readBlockOrLegacy(file, name, nullptr);
}
