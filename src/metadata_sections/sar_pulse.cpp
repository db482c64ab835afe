#include "metadata_sections/sar_pulse.h"

#include <cfloat>

#include "metadata_sections/legacy_fields.h"
#include "runtime/call_scope.h"

namespace {

constexpr const char* kModule = "sar_pulse";
constexpr int kChannel = 1;
constexpr const char* kSection = "Pulse";
constexpr int kFields = 5;

}  // namespace

SARPulse_Obj::SARPulse_Obj() {
  createElementsVector(kFields);
}

void SARPulse_Obj::refreshParameters() {
  addElementDouble("PulseLength", &PulseLength, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("Bandwidth", &Bandwidth, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("PulseKRate", &PulseKRate, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("PulseEnergy", &PulseEnergy, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("PulseSamplingRate", &PulseSamplingRate, 1, -DBL_MAX, DBL_MAX, true);
  setAllocationFlag(true);
}

int SARPulse_Obj::readhdr(const char* file) {
  VLR_SCOPE("SARPulse_Obj::readhdr", kModule);
  if (readAuxiliaryFile(file, kChannel, kSection)) return 0;
  return readLegacyFields(*this, file, kSection);
}

int SARPulse_Obj::writehdr(const char* file) {
  VLR_SCOPE("SARPulse_Obj::writehdr", kModule);
  VLR_CALL(writeAuxiliaryFile(file, kChannel, kSection));
  return 0;
}

int SARPulse_Obj::clone(SARPulse_Obj* other) const {
  if (other != nullptr && other != this) *other = *this;
  return 0;
}
