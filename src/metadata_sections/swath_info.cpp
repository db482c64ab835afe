#include "metadata_sections/swath_info.h"

#include <cfloat>
#include <climits>
#include <cstring>

#include "metadata_sections/legacy_fields.h"
#include "profile/profile_values.h"
#include "runtime/error_codes.h"

namespace {

constexpr const char* kModule = "swath_info";
constexpr int kChannel = 1;
constexpr const char* kSection = "SwathInfo";
constexpr const char* kSwstChangesKey = "Swst_changes_bursts";
constexpr int kFields = 12;
// The unset value of the counts.
constexpr int kUnset = -999;

// Keys of the parameter-file form: the field names; the change list is
// read separately once its size is known.
constexpr const char* kLegacyKeys[kFields] = {"Rank",
                                              "Rgate_bias",
                                              "Echoes_per_burst",
                                              "Lines_per_burst",
                                              "Bursts",
                                              "Order",
                                              "Acquisition_Start_Time",
                                              "Swst_changes",
                                              "ProcessorGain",
                                              "NoisePower",
                                              "ChirpPower",
                                              nullptr};

}  // namespace

SwathInfo::SwathInfo() {
  createElementsVector(kFields);
}

SwathInfo::~SwathInfo() = default;

void SwathInfo::refreshParameters() {
  addElementInt("Rank", &Rank, 1, INT_MIN, INT_MAX, true);
  addElementDouble("Rgate_bias", &Rgate_bias, 1, -DBL_MAX, DBL_MAX, true);
  addElementInt("Echoes_per_burst", &Echoes_per_burst, 1, INT_MIN, INT_MAX, true);
  addElementInt("Lines_per_burst", &Lines_per_burst, 1, INT_MIN, INT_MAX, true);
  addElementInt("Bursts", &Bursts, 1, INT_MIN, INT_MAX, true);
  addElementInt("Order", &Order, 1, INT_MIN, INT_MAX, true);
  addElementDouble("Acquisition_Start_Time", &Acquisition_Start_Time, 1, -DBL_MAX, DBL_MAX, true);
  addElementInt("Swst_changes", &Swst_changes, 1, INT_MIN, INT_MAX, true);
  addElementDouble("ProcessorGain", &ProcessorGain, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("NoisePower", &NoisePower, 1, -DBL_MAX, DBL_MAX, true);
  addElementDouble("ChirpPower", &ChirpPower, 1, -DBL_MAX, DBL_MAX, true);
  // Stored in the block as well, so that the changes survive a write and a
  // read; optional, as blocks of older files lack it.
  addElementInt(kSwstChangesKey, swstChanges_.data(), static_cast<int>(swstChanges_.size()), 0,
                INT_MAX, false);
  setAllocationFlag(true);
}

int SwathInfo::createBuffers() {
  VLR_SCOPE("SwathInfo::createBuffers", kModule);
  swstChanges_.reset();
  if (Swst_changes != 0 && Swst_changes != kUnset) {
    VLR_CALL(checkCount("Swst_changes", Swst_changes, kMaxSwstChanges));
    if (!swstChanges_.allocate(static_cast<size_t>(Swst_changes)))
      VLR_FAIL("Memory allocation failed!", vlr::kLibAlloc);
  }
  refreshParameters();
  return 0;
}

int SwathInfo::destroyBuffers() {
  swstChanges_.reset();
  refreshParameters();
  return 0;
}

int SwathInfo::readhdr(const char* file) {
  VLR_SCOPE("SwathInfo::readhdr", kModule);
  if (readAuxiliaryFile(file, kChannel, kSection)) return 0;
  if (readLegacyFields(*this, file, kSection, kLegacyKeys) != 0) {
    destroyBuffers();
    return 1;
  }
  VLR_CALL(createBuffers());
  if (!swstChanges_.empty() &&
      GetMyProfileIntArray(kSection, kSwstChangesKey, swstChanges_.data(),
                           static_cast<int>(swstChanges_.size()), file) != 0) {
    destroyBuffers();
    return 1;
  }
  return 0;
}

int SwathInfo::writehdr(const char* file) {
  VLR_SCOPE("SwathInfo::writehdr", kModule);
  VLR_CALL(writeAuxiliaryFile(file, kChannel, kSection));
  return 0;
}

int SwathInfo::clone(SwathInfo* other) const {
  VLR_SCOPE("SwathInfo::clone", kModule);
  if (other == nullptr || other == this) return 0;
  other->Rank = Rank;
  other->Rgate_bias = Rgate_bias;
  other->Echoes_per_burst = Echoes_per_burst;
  other->Lines_per_burst = Lines_per_burst;
  other->Bursts = Bursts;
  other->Order = Order;
  other->Acquisition_Start_Time = Acquisition_Start_Time;
  other->Swst_changes = Swst_changes;
  other->ProcessorGain = ProcessorGain;
  other->NoisePower = NoisePower;
  other->ChirpPower = ChirpPower;
  if (!other->swstChanges_.allocate(swstChanges_.size())) {
    other->destroyBuffers();
    VLR_FAIL("Memory allocation failed!", vlr::kLibAlloc);
  }
  if (!swstChanges_.empty())
    std::memcpy(other->swstChanges_.data(), swstChanges_.data(), swstChanges_.size() * sizeof(int));
  other->refreshParameters();
  return 0;
}
