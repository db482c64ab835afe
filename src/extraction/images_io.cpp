#include "extraction/images_io.h"

#include "runtime/call_scope.h"
#include "runtime/ckerr.h"
#include "runtime/error_codes.h"

namespace {

constexpr const char* kModule = "images_io";

}  // namespace

int images_conf::writepar(const char*) {
  return 0;
}

int images_conf::checkpar() {
  return 0;
}

int images_input::checkpar() {
  VLR_SCOPE("images_input::checkpar", kModule);
  if (ASA_level1_filename[0] == '\0') {
    VLR_REPORT("ASA level 1 file not inserted", ARE_IMAGE_NOT_EXIST);
    return vlr::kLibMissing;
  }
  if (ASA_dor_vor[0] == '\0') {
    VLR_REPORT("DOR VOR not inserted", ARE_DORVOR_NOT_EXIST);
    return vlr::kLibMissing;
  }
  return 0;
}
