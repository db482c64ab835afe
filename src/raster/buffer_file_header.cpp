// BufferFile: the "RasterInfo" header, clone and copy.  The description is
// the one of DataFile, whose checks, older header form and copy are used.
#include <cstring>
#include <string>

#include "raster/buffer_file.h"
#include "raster/data_file.h"
#include "runtime/error_codes.h"

namespace {

// Upper bound of the int fields, the largest 32-bit signed value.
constexpr const char* kModule = "bufferfile";
constexpr const char* kSection = "RasterInfo";
constexpr int kChannel = 1;
constexpr int kIntMax = 2147483647;
// Length of the extension that readhdr() strips from a header name.
constexpr size_t kExtensionLength = 4;

}  // namespace

// Registers the fields the XML document reads and writes. HeaderOffset is bound to
// header_offset_field_, not to header_offset_, so readhdr() and writehdr() convert between the two
// around each document access.
void BufferFile::refreshParameters() {
  addElementInt("NrOfLinesPerImage", &lines_, 1, 0, kIntMax, true);
  addElementInt("NrOfPixelsPerLine", &samples_, 1, 0, kIntMax, true);
  // A whole number held as a double, so that offsets beyond 2 GiB survive
  // the document (as DataFile stores it).
  addElementDouble("HeaderOffset", &header_offset_field_, 1, 0.0,
                   static_cast<double>(DataFile::kMaxHeaderOffset), true);
  addElementInt("RowPrefix", &row_prefix_, 1, 0, kIntMax, true);
  addElementInt("ByteOrder", &byte_order_, 1, 0, 1, true);
  // CellType accepts codes 0 to kCellTypeCount - 1, and ByteOrder only 0 or 1.
  addElementInt("CellType", &unit_type_, 1, 0, kCellTypeCount - 1, true);
  setAllocationFlag(true);
}

// Fills a fresh DataFile with the name and description so that DataFile's own copy can run on this
// file's data.
void BufferFile::describe(DataFile* df) const {
  df->set_name(name_.c_str());
  df->lines_per_image = lines_;
  df->pixels_per_line = samples_;
  df->row_prefix = row_prefix_;
  df->header_offset = header_offset_;
  df->cell_type = unit_type_;
  df->byte_order = byte_order_;
}

// The limits of DataFile, checked without building one: window transfers
// check the description on every call.
int BufferFile::check_description() const {
  return DataFile::check_description(lines_, samples_, row_prefix_, header_offset_, unit_type_,
                                     byte_order_);
}

// The header name loses its last four characters to give the data name, so "scene.hdr" names the
// data "scene"; a name of four characters or fewer would leave nothing and is refused.
int BufferFile::readhdr(const char* file) {
  VLR_SCOPE("BufferFile::readhdr", kModule);
  if (file == nullptr || std::strlen(file) <= kExtensionLength) {
    VLR_FAIL("Invalid raster header name!", vlr::kLibInconsistent);
  }
  // Closed first because the name, and with it the data file, changes.
  if (is_open()) close();
  const std::string header = file;
  name_ = header.substr(0, header.size() - kExtensionLength);
  header_offset_field_ = -1.0;
  const DataFile::XmlHeader xml = DataFile::read_xml_header(*this, document(), header.c_str());
  if (xml != DataFile::XmlHeader::kAbsent) {
    if (xml == DataFile::XmlHeader::kInvalid)
      VLR_FAIL("Invalid raster header!", vlr::kLibInconsistent);
    // The range check of the document bounds the value to 2^53, where a double still holds every
    // whole number, so the cast is exact.
    header_offset_ = static_cast<int64_t>(header_offset_field_);
  } else if (header == name_ + ".hdr") {
    // The older parameter-file form.
    DataFile df;
    VLR_CALL(df.read_hdr(name_.c_str()));
    lines_ = df.lines_per_image;
    samples_ = df.pixels_per_line;
    row_prefix_ = df.row_prefix;
    header_offset_ = df.header_offset;
    unit_type_ = df.cell_type;
    byte_order_ = df.byte_order;
  } else {
    VLR_FAIL("Cannot read raster header!", vlr::kLibInconsistent);
  }
  // Both forms must pass the same limits as DataFile before the read counts as done.
  if (check_description() != 0) VLR_FAIL("Invalid raster header!", vlr::kLibInconsistent);
  return 0;
}

int BufferFile::readhdr() {
  VLR_SCOPE("BufferFile::readhdr", kModule);
  if (name_.empty()) VLR_FAIL("Missing raster file name!", vlr::kLibInconsistent);
  VLR_CALL(readhdr((name_ + ".hdr").c_str()));
  return 0;
}

int BufferFile::writehdr(const char* file) {
  VLR_SCOPE("BufferFile::writehdr", kModule);
  if (file == nullptr || file[0] == '\0') {
    VLR_FAIL("Missing raster header name!", vlr::kLibInconsistent);
  }
  if (check_description() != 0) VLR_FAIL("Invalid raster description!", vlr::kLibInconsistent);
  // The document writes the double field, so the 64-bit offset is copied into it first.
  header_offset_field_ = static_cast<double>(header_offset_);
  VLR_CALL(writeAuxiliaryFile(file, kChannel, kSection));
  return 0;
}

int BufferFile::writehdr() {
  VLR_SCOPE("BufferFile::writehdr", kModule);
  if (name_.empty()) VLR_FAIL("Missing raster file name!", vlr::kLibInconsistent);
  VLR_CALL(writehdr((name_ + ".hdr").c_str()));
  return 0;
}

// Unlike DataFile::clone this also copies the name; a null or self target returns 0 and changes
// nothing.
int BufferFile::clone(BufferFile* other) const {
  if (other == nullptr || other == this) return 0;
  other->name_ = name_;
  other->lines_ = lines_;
  other->samples_ = samples_;
  other->row_prefix_ = row_prefix_;
  other->header_offset_ = header_offset_;
  other->unit_type_ = unit_type_;
  other->byte_order_ = byte_order_;
  return 0;
}

int BufferFile::copy(const char* new_name, int piece_size) {
  VLR_SCOPE("BufferFile::copy", kModule);
  // Pending writes are flushed so that the copy, which reads the file through a separate DataFile,
  // sees them.
  if (is_open()) VLR_CALL(flush());
  DataFile df;
  describe(&df);
  VLR_CALL(df.copy(new_name, piece_size));
  return 0;
}
