// Parameter forms: the file comes first, the section last.  The `flag`
// argument (callers pass 1) and the `count` of the string form are not read.
#pragma once

#include "profile/profile_cache.h"

// GetMyProfileString into a buffer of kProfileBufferSize (512) characters.
int GetParString(const char* file, const char* key, int count, char* buffer, int flag,
                 const char* section);
// GetMyProfileIntArray / GetProfileDoubleArray.
int GetParInt(const char* file, const char* key, int n, int* values, int flag, const char* section);
int GetParDouble(const char* file, const char* key, int n, double* values, int flag,
                 const char* section);
