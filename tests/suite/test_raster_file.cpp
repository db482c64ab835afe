// The suite raster file against bytes laid out here: cell types, byte orders, 4 GiB, refusals.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "suite/cell_types.h"
#include "suite/raster_file.h"
#include "suite_fixture.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using namespace vlr_test;

// Tests build this struct by position: lines, pixels, cellType, prefix, suffix, headerOffset,
// order. Reordering its fields silently changes every layout below. A null order leaves BytesOrder
// as raster() set it.
struct Layout {
  int lines, pixels;
  const char* cellType;
  int prefix = 0, suffix = 0, headerOffset = 0;
  const char* order = nullptr;
};

// Byte k (0 = least significant) of value `part` of a pixel, distinct within a value.
unsigned char significance(int line, int pixel, int part, int k) {
  return static_cast<unsigned char>(line * 31 + pixel * 7 + part * 3 + k * 50 + 1);
}

class RasterFileTest : public SuiteTest {
 protected:
  CDescriptionHeader header(const Layout& l) {
    // raster() supplies lines, pixels and cell type; the offsets and byte order are then set from
    // the layout.
    CDescriptionHeader h = raster(l.lines, l.pixels, l.cellType);
    setInteger(getField(h, "RasterInfo.HeaderOffset"), l.headerOffset);
    setInteger(getField(h, "RasterInfo.RowPrefix"), l.prefix);
    setInteger(getField(h, "RasterInfo.RowSuffix"), l.suffix);
    if (l.order) setString(getField(h, "RasterInfo.BytesOrder"), l.order);
    return h;
  }

  // The file in the given byte order; header, prefixes and suffixes hold markers.
  std::string fileBytes(const Layout& l, bool mostSignificantFirst) {
    int values = 0;
    // values is 2 for complex cell types and 1 otherwise, as CellTypeSizesAndNames checks; size is
    // the bytes of a whole pixel.
    const int size = NVLR_UTILITY_CellTypeSize(NVLR_UTILITY_CellTypeCode(l.cellType), &values);
    // A 16-byte complex pixel gives two 8-byte values; byte order is reversed within each value,
    // never across the whole pixel.
    const int valueSize = size / values;
    // The header offset, prefixes and suffixes are filled with 0xCC, 0xAA and 0xBB, so a read from
    // a wrong offset returns those bytes instead of pixel bytes.
    std::string bytes(static_cast<size_t>(l.headerOffset), '\xCC');
    for (int line = 0; line < l.lines; ++line) {
      bytes.append(static_cast<size_t>(l.prefix), '\xAA');
      for (int pixel = 0; pixel < l.pixels; ++pixel)
        for (int part = 0; part < values; ++part)
          for (int at = 0; at < valueSize; ++at)
            bytes += static_cast<char>(
                significance(line, pixel, part, mostSignificantFirst ? valueSize - 1 - at : at));
      bytes.append(static_cast<size_t>(l.suffix), '\xBB');
    }
    return bytes;
  }

  // The window's bytes in host order (least significant first).
  static std::vector<unsigned char> expected(int firstLine, int lines, int firstPixel,
                                             int lastPixel, int values, int valueSize) {
    std::vector<unsigned char> out;
    // lastPixel is inclusive: pixels 2 to 4 are three pixels per line.
    for (int line = firstLine; line < firstLine + lines; ++line)
      for (int pixel = firstPixel; pixel <= lastPixel; ++pixel)
        for (int part = 0; part < values; ++part)
          for (int k = 0; k < valueSize; ++k) out.push_back(significance(line, pixel, part, k));
    return out;
  }
};

TEST_F(RasterFileTest, CellTypeSizesAndNames) {
  // Indexed by cell type code, so this table must change with any change to the cell type list.
  const int sizes[CVLR_NBR_CELL_TYPES] = {1, 2, 1, 2, 2, 2, 4, 4, 8, 8, 16, 4, 4, 1, 4};
  for (int code = 0; code < CVLR_NBR_CELL_TYPES; ++code) {
    int values = 0;
    // Every code must survive the round trip through its name.
    EXPECT_EQ(NVLR_UTILITY_CellTypeCode(NVLR_UTILITY_CellTypeName(code)), code);
    EXPECT_EQ(NVLR_UTILITY_CellTypeSize(code, &values), sizes[code]) << code;
    EXPECT_EQ(values, NVLR_UTILITY_IsComplexCellType(code) ? 2 : 1) << code;
  }
  // Names are matched with case, so lower-case "float" is unknown.
  EXPECT_EQ(NVLR_UTILITY_CellTypeCode("float"), -1);
  // An unknown code gives -1 and leaves the null values pointer unused.
  EXPECT_EQ(NVLR_UTILITY_CellTypeSize(-1, nullptr), -1);
  EXPECT_EQ(NVLR_UTILITY_DataUnitsCode("SQUARE ROOT"), 2);
  EXPECT_STREQ(NVLR_UTILITY_DataUnitsName(38), "REFLETTANCE");
  // 39 and -1 both give the fallback name.
  EXPECT_STREQ(NVLR_UTILITY_DataUnitsName(39), "WRONG UNITS");
  EXPECT_STREQ(NVLR_UTILITY_DataUnitsName(-1), "WRONG UNITS");
}

TEST_F(RasterFileTest, EveryCellTypeReadsInBothByteOrders) {
  for (int code = 0; code < CVLR_NBR_CELL_TYPES; ++code) {
    // BIT lines are packed bytes, checked in their own test.
    if (code == CVLR_BIT) continue;
    for (bool msbf : {false, true}) {
      // 4 lines of 6 pixels, a 3-byte prefix, a 2-byte suffix and a 7-byte header, so each line
      // starts at a different byte offset.
      Layout l{4, 6, NVLR_UTILITY_CellTypeName(code), 3, 2, 7, msbf ? "MSBF" : "LSBF"};
      SCOPED_TRACE(std::string(l.cellType) + (msbf ? " MSBF" : " LSBF"));
      const std::string path = work("raster");
      WriteFile(path, fileBytes(l, msbf));
      CDescriptionHeader h = header(l);
      CRasterFile raster;
      raster.openRead(path.c_str(), h);
      int values = 0;
      const int size = NVLR_UTILITY_CellTypeSize(code, &values);
      std::vector<unsigned char> got(2 * 3 * static_cast<size_t>(size));
      raster.readLines(1, 2, 2, 4, got.data());
      EXPECT_EQ(got, expected(1, 2, 2, 4, values, size / values));
      raster.readLines(3, 1, 5, 5, got.data());  // last line, last pixel
      // The buffer is trimmed after the read, which fills only the first pixel's bytes.
      got.resize(static_cast<size_t>(size));
      EXPECT_EQ(got, expected(3, 1, 5, 5, values, size / values));
      raster.close();
    }
  }
}

TEST_F(RasterFileTest, BitLinesArePackedBytesNeverSwapped) {
  // Nine one-bit pixels need two bytes per line, hence a record length of 2.
  const Layout l{2, 9, "BIT", 0, 0, 0, "MSBF"};
  const std::string path = work("bits");
  WriteFile(path, std::string("\x81\x01\xF0\x80", 4));
  CDescriptionHeader h = header(l);
  CRasterFile raster;
  raster.openRead(path.c_str(), h);
  EXPECT_EQ(raster.recordLength(), 2);
  unsigned char got[4] = {};
  // Pixels 0 to 8 come back as whole packed bytes, unchanged though the order is MSBF.
  raster.readLines(0, 2, 0, 8, got);
  EXPECT_EQ(std::vector<unsigned char>(got, got + 4),
            (std::vector<unsigned char>{0x81, 0x01, 0xF0, 0x80}));
  // A one-pixel read returns the whole byte that holds the pixel.
  raster.readLines(1, 1, 8, 8, got);  // pixel 8 lives in the line's second byte
  EXPECT_EQ(got[0], 0x80);
  raster.close();
}

TEST_F(RasterFileTest, LastLineOfAFileBeyondFourGibibytes) {
  const Layout l{4000, 300000, "FLOAT", 0, 0, 0, nullptr};
  const int64_t record = 300000LL * 4;
  const std::string path = work("large");
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate sets the full size, and every byte not written reads as zero.
  ASSERT_EQ(ftruncate(fd, 4000 * record), 0);
  const float tail[3] = {1.5f, -2.25f, 3e38f};
  ASSERT_EQ(pwrite(fd, tail, sizeof tail, 4000 * record - sizeof tail), (ssize_t)sizeof tail);
  close(fd);
  CDescriptionHeader h = header(l);
  CRasterFile raster;
  raster.openRead(path.c_str(), h);
  float got[3] = {9, 9, 9};
  raster.readLines(0, 1, 299997, 299999, got);
  // got[2] starts at 9, so 0 proves the read came from the zeroed part of the file.
  EXPECT_EQ(got[2], 0.0f);
  raster.readLines(3999, 1, 299997, 299999, got);
  EXPECT_EQ(std::memcmp(got, tail, sizeof tail), 0);
  raster.close();
}

TEST_F(RasterFileTest, RefusedDescriptionsAndRequests) {
  const std::string path = work("small");
  // Each line is 1 + 4 * 2 + 1 = 10 bytes.
  const Layout good{3, 4, "SHORT", 1, 1, 0, nullptr};
  WriteFile(path, fileBytes(good, false));
  auto openCode = [&](const Layout& l) {
    CDescriptionHeader h = header(l);
    CRasterFile raster;
    return RaisedCode([&] { raster.openRead(path.c_str(), h); });
  };
  // Each is refused while parsing the description: lower-case cell type, zero lines, 500001
  // pixels, negative prefix, negative header offset.
  for (const Layout& l : {Layout{3, 4, "float"}, Layout{0, 4, "SHORT"}, Layout{3, 500001, "SHORT"},
                          Layout{3, 4, "SHORT", -1}, Layout{3, 4, "SHORT", 0, 0, -8}})
    EXPECT_EQ(openCode(l), vlr::kCodeFileNotParsed) << l.lines << " " << l.pixels;
  {
    CDescriptionHeader h = header(good);
    // A cleared cell type is refused like an unknown one.
    getField(h, "RasterInfo.CellType")->clear();
    CRasterFile raster;
    EXPECT_EQ(RaisedCode([&] { raster.openRead(path.c_str(), h); }), vlr::kCodeFileNotParsed);
    // Without a header, a missing file is reported as not found.
    EXPECT_EQ(RaisedCode([&] { raster.openRead(work("none").c_str()); }), vlr::kCodeFileNotFound);
  }
  CDescriptionHeader h = header(good);
  CRasterFile raster;
  short buffer[8] = {};
  // A raster never opened refuses reads, and refuses close as not parsed.
  EXPECT_EQ(RaisedCode([&] { raster.readLines(0, 1, 0, 0, buffer); }), vlr::kCodeFileRead);
  EXPECT_EQ(RaisedCode([&] { raster.close(); }), vlr::kCodeFileNotParsed);
  EXPECT_EQ(RaisedCode([&] { raster.openRead(work("missing").c_str(), h); }),
            vlr::kCodeFileNotFound);
  // A FIFO must be refused as not found without blocking, and the object stays closed.
  ASSERT_EQ(mkfifo(work("pipe").c_str(), 0600), 0);  // would block a plain open
  EXPECT_EQ(RaisedCode([&] { raster.openRead(work("pipe").c_str(), h); }), vlr::kCodeFileNotFound);
  EXPECT_EQ(raster.status(), CVLR_RF_CLOSE);
  raster.openRead(path.c_str(), h);
  // Opening an already open raster is refused.
  EXPECT_EQ(RaisedCode([&] { raster.openRead(path.c_str(), h); }), vlr::kCodeFileNotParsed);
  EXPECT_EQ(RaisedCode([&] { raster.readLines(3, 1, 0, 0, buffer); }), vlr::kCodeFileRead);
  EXPECT_EQ(RaisedCode([&] { raster.readLines(2, 2, 0, 0, buffer); }), vlr::kCodeFileRead);
  EXPECT_EQ(RaisedCode([&] { raster.readLines(-1, 1, 0, 0, buffer); }), vlr::kCodeFileRead);
  EXPECT_EQ(RaisedCode([&] { raster.readLines(0, 1, 0, 4, buffer); }), vlr::kCodeFileRead);
  EXPECT_EQ(RaisedCode([&] { raster.readLines(0, 1, 3, 2, buffer); }), vlr::kCodeFileRead);
  // A raster opened for reading refuses writes.
  EXPECT_EQ(RaisedCode([&] { raster.writeLines(0, 1, buffer); }), vlr::kCodeFileWrite);
  raster.close();

  // A file shorter than its description is a read failure.
  WriteFile(path, fileBytes(good, false).substr(0, 20));
  raster.openRead(path.c_str(), h);
  EXPECT_EQ(RaisedCode([&] { raster.readLines(2, 1, 0, 3, buffer); }), vlr::kCodeFileRead);
  raster.close();
}

TEST_F(RasterFileTest, WrittenLinesReadBackAndMissingLinesBecomeZeros) {
  // SHORT_COMPLEX is 4 bytes per pixel: two 2-byte values.
  const Layout l{4, 3, "SHORT_COMPLEX", 2, 1, 5, "MSBF"};
  const std::string path = work("written");
  CDescriptionHeader h = header(l);
  setDouble(getField(h, "RasterInfo.NullCellValue"), -9999.0);
  // Each line holds 3 pixels of two values each.
  const int16_t lines[2][6] = {{1, -2, 300, -400, 0x1234, -32768}, {7, 8, 9, 10, 11, 12}};
  CRasterFile raster;
  raster.openWrite(path.c_str(), h);
  EXPECT_EQ(RaisedCode([&] { raster.writeLines(3, 2, lines); }), vlr::kCodeFileWrite);
  // A raster opened for writing refuses reads.
  EXPECT_EQ(RaisedCode([&] { raster.readLines(0, 1, 0, 0, nullptr); }), vlr::kCodeFileRead);
  raster.writeLines(0, 2, lines);
  raster.close();

  // The refusals are logged with code 130561 and the file path.
  EXPECT_THAT(processLog(), AllOf(HasSubstr("[ERROR ID : 130561]"), HasSubstr(path)));
  const std::string bytes = ReadFile(path);
  // 2 prefix bytes + 3 pixels * 4 bytes + 1 suffix byte = 15; the file is 5 + 4 * 15 = 65 bytes.
  const size_t record = 2 + 3 * 4 + 1;
  ASSERT_EQ(bytes.size(), 5 + 4 * record);
  // The header and the first prefix are written as zeros.
  EXPECT_EQ(bytes.substr(0, 5 + 2), std::string(7, '\0'));
  // MSBF: 1 becomes 00 01 and -2 becomes FF FE.
  EXPECT_EQ(bytes.substr(5 + 2, 4), std::string("\x00\x01\xFF\xFE", 4));
  // Third pixel, 8 bytes into the line: 0x1234 becomes 12 34 and -32768 becomes 80 00.
  EXPECT_EQ(bytes.substr(5 + 2 + 8, 4), std::string("\x12\x34\x80\x00", 4));
  EXPECT_EQ(bytes[5 + record - 1], '\0');
  // Lines never written are zeros, not the -9999 null value.
  EXPECT_EQ(bytes.substr(5 + 2 * record), std::string(2 * record, '\0'));

  raster.openRead(path.c_str(), h);
  // The null value comes from the header; the real scale factor reads as 1.0, its value when the
  // header sets none.
  EXPECT_EQ(std::make_tuple(raster.nullValue(), raster.realScaleFactor()),
            std::make_tuple(-9999.0, 1.0));
  int16_t got[3][6] = {};
  // The third line read is zeros, as got already holds; memcmp checks only the two written lines.
  raster.readLines(0, 3, 0, 2, got);
  EXPECT_EQ(std::memcmp(got, lines, sizeof lines), 0);
  raster.close();
  // Least significant byte first is the host order: written as given.
  setString(getField(h, "RasterInfo.BytesOrder"), "LSBF");
  raster.openWrite(work("lsbf").c_str(), h);
  raster.writeLines(0, 2, lines);
  raster.close();
  // 1 becomes 01 00 and -2 becomes FE FF.
  EXPECT_EQ(ReadFile(work("lsbf")).substr(5 + 2, 4), std::string("\x01\x00\xFE\xFF", 4));

  // Left open, the object completes the file itself when it goes.
  {
    CRasterFile unfinished;
    // Goes out of scope while open for writing, with no line written; the result must still be the
    // full 65 zero bytes.
    unfinished.openWrite(work("unfinished").c_str(), h);
  }
  EXPECT_EQ(ReadFile(work("unfinished")), std::string(5 + 4 * record, '\0'));
}

}  // namespace
