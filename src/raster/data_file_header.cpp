// The "RasterInfo" header of a raster data file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "profile/profile.h"
#include "raster/data_file.h"
#include "runtime/error_codes.h"

namespace {

constexpr const char* kModule = "datafile";
constexpr const char* kSection = "RasterInfo";
constexpr int kChannel = 1;
constexpr int kIntMax = 2147483647;

// The whole-number fields with their largest value.  A header comes from
// outside: "1.5", "1e300", "12abc" or a number beyond the range is refused,
// never read as a prefix or clamped.
struct WholeField {
  const char* key;
  int64_t max;
};
constexpr WholeField kWholeFields[] = {{"HeaderOffset", DataFile::kMaxHeaderOffset},
                                       {"RowPrefix", kIntMax},
                                       {"NrOfPixelsPerLine", kIntMax},
                                       {"NrOfLinesPerImage", kIntMax}};

// A decimal whole number within [0, max], blanks around it allowed.
bool WholeNumber(const char* text, int64_t max, int64_t* out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || v < 0 || v > max) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end != '\0') return false;
  *out = v;
  return true;
}

// Whether the whole-number fields of the loaded document are so, as written.
bool WholeXmlFields(tessalxml& document) {
  for (const WholeField& f : kWholeFields) {
    char text[64];
    int64_t value = 0;
    const std::string path = std::string(kSection) + "/" + f.key;
    if (document.readString(kChannel, path.c_str(), text, sizeof text) != 0 ||
        !WholeNumber(text, f.max, &value))
      return false;
  }
  return true;
}

}  // namespace

DataFile::XmlHeader DataFile::read_xml_header(GeneralSAR_Base& section, tessalxml& document,
                                              const char* file) {
  section.setAuxiliaryFile(file, kChannel, kSection);
  XmlHeader result = XmlHeader::kAbsent;
  if (section.readAuxiliaryFile() == 0)
    result = WholeXmlFields(document) ? XmlHeader::kValid : XmlHeader::kInvalid;
  section.unsetAuxiliaryFile();
  return result;
}

void DataFile::refreshParameters() {
  addElementInt("NrOfLinesPerImage", &lines_per_image, 1, 0, kIntMax, true);
  addElementInt("NrOfPixelsPerLine", &pixels_per_line, 1, 0, kIntMax, true);
  // Stored as a whole number like the other fields; held as a double so that
  // offsets beyond 2 GiB survive the document.
  addElementDouble("HeaderOffset", &header_offset_field_, 1, 0.0,
                   static_cast<double>(kMaxHeaderOffset), true);
  addElementInt("RowPrefix", &row_prefix, 1, 0, kIntMax, true);
  addElementInt("ByteOrder", &byte_order, 1, 0, 1, true);
  addElementInt("CellType", &cell_type, 1, 0, kCellTypeCount - 1, true);
  setAllocationFlag(true);
}

// The older parameter-file form: every key required, the cell type and the
// byte order as texts.
int DataFile::read_legacy_hdr() {
  const char* file = header_name_.c_str();
  int64_t values[std::size(kWholeFields)] = {};
  for (size_t k = 0; k < std::size(kWholeFields); ++k) {
    char field[kProfileBufferSize];
    if (GetMyProfileString(kSection, kWholeFields[k].key, field, sizeof field, file) != 0 ||
        !WholeNumber(field, kWholeFields[k].max, &values[k]))
      return 1;
  }
  header_offset = values[0];
  row_prefix = static_cast<int>(values[1]);
  pixels_per_line = static_cast<int>(values[2]);
  lines_per_image = static_cast<int>(values[3]);
  char text[kProfileBufferSize];
  if (GetMyProfileString(kSection, "CellType", text, sizeof text, file) != 0) return 1;
  cell_type = cell_type_from_text(text);
  if (cell_type < 0) return 1;
  if (GetMyProfileString(kSection, "ByteOrder", text, sizeof text, file) != 0) return 1;
  byte_order = std::strcmp(text, "MSBFirst") == 0 ? 1 : 0;
  return 0;
}

int DataFile::read_hdr(const char* name) {
  VLR_SCOPE("DataFile::read_hdr", kModule);
  if (name == nullptr || name[0] == '\0')
    VLR_FAIL("Missing raster file name!", vlr::kLibInconsistent);
  if (is_open()) close();
  set_name(name);
  buffer_size_ = 0;
  header_offset_field_ = -1.0;
  const XmlHeader xml = read_xml_header(*this, document(), header_name_.c_str());
  if (xml != XmlHeader::kAbsent) {
    if (xml == XmlHeader::kInvalid) VLR_FAIL("Invalid raster header!", vlr::kLibInconsistent);
    header_offset = static_cast<int64_t>(header_offset_field_);
  } else if (read_legacy_hdr() != 0) {
    VLR_FAIL("Cannot read raster header!", vlr::kLibInconsistent);
  }
  if (check_description() != 0) VLR_FAIL("Invalid raster header!", vlr::kLibInconsistent);
  return 0;
}

int DataFile::write_hdr() {
  VLR_SCOPE("DataFile::write_hdr", kModule);
  if (name_.empty()) VLR_FAIL("Missing raster file name!", vlr::kLibInconsistent);
  if (check_description() != 0) VLR_FAIL("Invalid raster description!", vlr::kLibInconsistent);
  header_offset_field_ = static_cast<double>(header_offset);
  VLR_CALL(writeAuxiliaryFile(header_name_.c_str(), kChannel, kSection));
  return 0;
}
