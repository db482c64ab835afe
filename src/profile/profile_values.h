// Typed readers of parameter-file values.
//
// Values are text: numbers as "{e1 e2 ...}" or "e1 e2 ...", strings of an
// array as {"a" "b" ...}.
//
// Results: 0 success, 10 failure (absent key or section, too few elements,
// bad arguments), kProfileFileRefused (4) for every key of a file larger
// than kProfileMaxFileSize.  Readers leave the destination untouched when the
// key is absent, so the caller keeps its defaults.
#pragma once

#include <cstdint>

// Copies at most size-1 characters of the value into buffer and terminates
// it.  10 when the key is absent or size < 1 (buffer untouched).
int GetMyProfileString(const char* section, const char* key, char* buffer, int size,
                       const char* file);

// Reads a value of the form {"a" "b" ...} into the n buffers of `strings`,
// each of `elementSize` bytes (elementSize < 1 stands for the library's
// standard 512).  Quotes are stripped.  Results:
//   - value not starting with '{': 0, nothing read;
//   - n elements read: 0;
//   - a '}' met before n elements: the number of elements read (0 if none);
//   - text ended before n elements: warning "Read only ..." and 10;
//   - a character other than a blank, '"' or '}' between elements: 0;
//   - an element longer than elementSize-1: truncated, warning, 10.
int GetMyProfileStringArray(const char* section, const char* key, char** strings, int n,
                            int elementSize, const char* file);

// Numeric array readers: the value is "{e1 e2 ...}" or "e1 e2 ..." (a single
// number reads as a one-element array).  Reads up to n elements; fewer than n
// gives the warning "Read only %d elements of %d - SEC: %s, KEY: %s, FILE: %s"
// and 10 (the elements read are stored).  A number out of the element type's
// range stops the scan like any other token that does not scan.
int GetMyProfileIntArray(const char* section, const char* key, int* values, int n,
                         const char* file);
int GetMyProfileInt64Array(const char* section, const char* key, int64_t* values, int n,
                           const char* file);
int GetMyProfileFloatArray(const char* section, const char* key, float* values, int n,
                           const char* file);
int GetProfileDoubleArray(const char* section, const char* key, double* values, int n,
                          const char* file);
