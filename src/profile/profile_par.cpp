// Parameter forms: file first, section last.
#include "profile/profile_par.h"

#include "profile/profile_values.h"

int GetParString(const char* file, const char* key, int /*count*/, char* buffer, int /*flag*/,
                 const char* section) {
  return GetMyProfileString(section, key, buffer, kProfileBufferSize, file);
}

int GetParInt(const char* file, const char* key, int n, int* values, int /*flag*/,
              const char* section) {
  return GetMyProfileIntArray(section, key, values, n, file);
}

int GetParDouble(const char* file, const char* key, int n, double* values, int /*flag*/,
                 const char* section) {
  return GetProfileDoubleArray(section, key, values, n, file);
}
