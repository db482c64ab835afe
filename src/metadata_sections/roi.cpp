#include "metadata_sections/roi.h"

#include <cfloat>
#include <climits>

#include "profile/profile_par.h"
#include "runtime/call_scope.h"

namespace {

constexpr const char* kModule = "roi";
constexpr int kChannel = 1;

}  // namespace

ROI_Obj::ROI_Obj() {
  createElementsVector(8);
}

void ROI_Obj::refreshParameters() {
  addElementDouble("SlowStartTime", &SlowStartTime, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("SlowTimeLength", &SlowTimeLength, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("SlowTimeDelta", &SlowTimeDelta, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("FastStartTime", &FastStartTime, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("FastTimeLength", &FastTimeLength, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("FastTimeDelta", &FastTimeDelta, 1, -DBL_MAX, DBL_MAX, true);
  addElementInt("Lines", &Lines, 1, 0, INT_MAX, true);
  addElementInt("Samples", &Samples, 1, 0, INT_MAX, true);
  setAllocationFlag(true);
}

int ROI_Obj::SetFastAxe(double start, double delta, int n) {
  FastStartTime = start;
  FastTimeDelta = delta;
  Samples = n;
  FastTimeLength = delta * n;
  return 0;
}

int ROI_Obj::SetSlowAxe(double start, double delta, int n) {
  SlowStartTime = start;
  SlowTimeDelta = delta;
  Lines = n;
  SlowTimeLength = delta * n;
  return 0;
}

int ROI_Obj::read_roi(const char* file, const char* section) {
  VLR_SCOPE("read_roi", kModule);
  if (readAuxiliaryFile(file, kChannel, section)) return 0;
  // Older parameter-file form; keys that are missing leave their member as is.
  GetParDouble(file, "SlowStartTime", 1, &SlowStartTime, 1, section);
  GetParDouble(file, "FastStartTime", 1, &FastStartTime, 1, section);
  GetParDouble(file, "SlowTimeDelta", 1, &SlowTimeDelta, 1, section);
  GetParDouble(file, "FastTimeDelta", 1, &FastTimeDelta, 1, section);
  GetParDouble(file, "SlowTimeLength", 1, &SlowTimeLength, 1, section);
  GetParDouble(file, "FastTimeLength", 1, &FastTimeLength, 1, section);
  GetParInt(file, "Lines", 1, &Lines, 1, section);
  return GetParInt(file, "Samples", 1, &Samples, 1, section) == 0 ? 0 : 1;
}

int ROI_Obj::write_roi(const char* file, const char* section) {
  VLR_SCOPE("write_roi", kModule);
  VLR_CALL(writeAuxiliaryFile(file, kChannel, section));
  return 0;
}
