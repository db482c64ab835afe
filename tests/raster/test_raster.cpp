// Raster files: transfers, codes, offsets, headers, byte order, sample windows, buffered files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "metadata_fixture.h"
#include "raster/buffer_file.h"
#include "raster/buffer_io.h"
#include "raster/byte_order.h"
#include "raster/cell_type.h"
#include "raster/data_file.h"
#include "raster/sample_convert.h"

namespace {

constexpr int kPrefix = 17;  // the line header of ENVISAT image lines
constexpr int kOffset = 11;  // header bytes before the first line

// Sets the description of *df.
inline void Describe(DataFile* df, const std::string& name, int type, bool big, int lines,
                     int pixels, int prefix = kPrefix, int64_t offset = kOffset) {
  df->set_name(name.c_str());
  df->lines_per_image = lines;
  df->pixels_per_line = pixels;
  df->row_prefix = prefix;
  df->header_offset = offset;
  df->cell_type = type;
  df->byte_order = big ? 1 : 0;
}

// A reader or writer of a window of *df, samples of cell type `type` on the caller's side.
BufferIO Window(DataFile* df, int first_line, int lines, int first_sample, int samples, int type) {
  BufferIO io(df);
  io.first_line = first_line;
  io.num_lines = lines;
  io.first_sample = first_sample;
  io.num_samples = samples;
  io.output_type = type;
  return io;
}

// Cell types 0..7: components float, double, int32, int16; even types complex.
inline int ComponentSize(int type) {
  static const int sizes[4] = {4, 8, 4, 2};
  return sizes[type / 2];
}
inline int Components(int type) {
  return type % 2 == 0 ? 2 : 1;
}

// One component of type T at p, most significant byte first when `big`.
template <class T>
void Put(double v, bool big, unsigned char* p) {
  const T t = static_cast<T>(v);
  const auto* b = reinterpret_cast<const unsigned char*>(&t);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = big ? b[sizeof(T) - 1 - i] : b[i];
}

inline void PutComponent(double v, int type, bool big, unsigned char* p) {
  static void (*const put[4])(double, bool, unsigned char*) = {Put<float>, Put<double>,
                                                               Put<int32_t>, Put<int16_t>};
  put[type / 2](v, big, p);
}

// Small whole numbers, exact in every cell type.
inline double Re(int line, int sample) {
  return line * 10 + sample - 7;
}
inline double Im(int line, int sample) {
  return -2 * (line * 10 + sample) + 5;
}

// Samples of one line as `type`; imaginary parts 0 when `real_only`.
inline std::string Samples(int type, bool big, int line, int first_sample, int samples,
                           bool real_only = false) {
  const int size = ComponentSize(type);
  std::string out(static_cast<size_t>(samples * size * Components(type)), '\0');
  auto* p = reinterpret_cast<unsigned char*>(&out[0]);
  for (int s = first_sample; s < first_sample + samples; ++s, p += size * Components(type)) {
    PutComponent(Re(line, s), type, big, p);
    if (Components(type) == 2) PutComponent(real_only ? 0.0 : Im(line, s), type, big, p + size);
  }
  return out;
}

// Header bytes 0xAA, per line prefix letters 'A' + line and the samples; zeros when `blank`.
inline std::string MakeRaster(int type, bool big, int lines, int pixels, bool blank = false,
                              bool real_only = false) {
  std::string bytes(kOffset, blank ? '\0' : '\xAA');
  for (int k = 0; k < lines; ++k) {
    bytes.append(kPrefix, blank ? '\0' : static_cast<char>('A' + k));
    bytes += Samples(type, big, k, 0, pixels, real_only);
  }
  return bytes;
}

class DataFileTest : public MetadataTest {};

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// Written out of order in uneven pieces, read through random seeks, with buffers of every size.
TEST_F(DataFileTest, BufferedAndUnbufferedTransfersGiveTheSameBytes) {
  const std::string data = RandomBytes(100003, 1);
  const int64_t size = static_cast<int64_t>(data.size());
  const int64_t half = size / 2;
  DataFile df;
  df.set_name(path("r").c_str());
  for (int buffer : {0, 1, 7, 1000, 65536, 300000}) {
    SCOPED_TRACE(buffer);
    df.set_buffer_size(buffer);
    ASSERT_EQ(df.open(DataFile::kOpenCreate), 0);
    ASSERT_EQ(df.seek(half, DataFile::kSeekSet), 0);
    ASSERT_EQ(df.write(data.data() + half, size - half), 0);
    ASSERT_EQ(df.seek(0, DataFile::kSeekSet), 0);
    for (int64_t at = 0; at < half;) {
      const int64_t n = std::min<int64_t>(half - at, 1 + at % 977);
      ASSERT_EQ(df.write(data.data() + at, n), 0);
      at += n;
      ASSERT_EQ(df.tell(), at);
    }
    char c;
    EXPECT_EQ(df.read(&c, 1), 1);  // open for writing
    ASSERT_EQ(df.close(), 0);
    ASSERT_EQ(slurp(path("r")), data);

    df.set_buffer_size(buffer);
    ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
    EXPECT_EQ(df.is_buffered(), buffer > 0);
    std::mt19937 gen(7);
    for (int step = 0; step < 300; ++step) {
      const int64_t back = std::min<int64_t>(df.tell(), gen() % 50);
      ASSERT_EQ(step % 3 == 0 ? df.seek(gen() % size, DataFile::kSeekSet)
                              : df.seek(-back, DataFile::kSeekCurrent),
                0);
      const int64_t at = df.tell();
      std::string piece(static_cast<size_t>(std::min<int64_t>(size - at, gen() % 9000)), '\0');
      ASSERT_EQ(df.read(&piece[0], static_cast<int64_t>(piece.size())), 0);
      ASSERT_EQ(piece, data.substr(at, piece.size())) << step;
      ASSERT_EQ(df.tell(), at + static_cast<int64_t>(piece.size()));
    }
    std::string all(data.size(), '\0');
    ASSERT_EQ(df.seek(0, DataFile::kSeekSet), 0);
    ASSERT_EQ(df.read(&all[0], size), 0);
    EXPECT_EQ(all, data);
    ASSERT_EQ(df.close(), 0);
    EXPECT_EQ(df.buffer_size(), 0);  // close drops the buffer
  }
  // Updating through a read buffer: a read after a write sees the new bytes.
  df.set_buffer_size(64);
  ASSERT_EQ(df.open(DataFile::kOpenUpdate), 0);
  char got[8];
  ASSERT_EQ(df.read(got, 4), 0);
  ASSERT_EQ(df.write("abcd", 4), 0);
  ASSERT_EQ(df.seek(2, DataFile::kSeekSet), 0);
  ASSERT_EQ(df.read(got, 8), 0);
  EXPECT_EQ(std::string(got, 8), data.substr(2, 2) + "abcd" + data.substr(8, 2));
  ASSERT_EQ(df.close(), 0);
}

TEST_F(DataFileTest, FailuresGiveTheirCodes) {
  spit(path("f"), "0123456789");
  DataFile df;
  df.set_name(path("missing").c_str());
  EXPECT_FALSE(df.exists());
  EXPECT_EQ(df.open(DataFile::kOpenRead), 9);
  EXPECT_EQ(df.open(DataFile::kOpenUpdate), 9);
  df.set_name(path("f").c_str());
  EXPECT_TRUE(df.exists());
  EXPECT_EQ(df.open(7), 1);
  char buf[16];
  EXPECT_EQ(df.read(buf, 1), 9);
  EXPECT_EQ(df.close(), 0);  // closing a closed file

  ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
  EXPECT_EQ(df.seek(0, DataFile::kSeekEnd), 1);  // unbuffered: no origin 2
  EXPECT_EQ(df.seek(-1, DataFile::kSeekSet), 1);
  EXPECT_EQ(df.write("x", 1), 1);
  ASSERT_EQ(df.seek(8, DataFile::kSeekSet), 0);
  EXPECT_EQ(df.read(buf, 3), 4);  // two bytes left
  ASSERT_EQ(df.close(), 0);

  df.set_buffer_size(4);
  ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
  ASSERT_EQ(df.seek(-3, DataFile::kSeekEnd), 0);
  EXPECT_EQ(df.tell(), 7);
  ASSERT_EQ(df.read(buf, 2), 0);
  EXPECT_EQ(std::string(buf, 2), "78");
  EXPECT_EQ(df.read(buf, 2), 4);  // the end of the file comes first
  ASSERT_EQ(df.close(), 0);
}

TEST_F(DataFileTest, OffsetsBeyondFourGiB) {
  // A sparse raster of 600000 lines of 1024 FLOAT_COMPLEX samples (4.9 GB).
  DataFile df;
  Describe(&df, path("big"), CT_FLOAT_COMPLEX, false, 600000, 1024, kPrefix, 0);
  const int64_t line = 590001;
  ASSERT_GT(df.line_offset(line), int64_t{1} << 32);
  std::vector<float> in(2048);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) - 1000.5f;
  ASSERT_EQ(df.open(DataFile::kOpenCreate), 0);
  ASSERT_EQ(df.seek(df.data_size() - 1, DataFile::kSeekSet), 0);
  ASSERT_EQ(df.write("", 1), 0);
  BufferIO io = Window(&df, static_cast<int>(line), 1, 0, 1024, CT_FLOAT_COMPLEX);
  ASSERT_EQ(io.writebuffer(reinterpret_cast<const char*>(in.data())), 0);
  EXPECT_EQ(df.tell(), df.line_offset(line + 1));
  ASSERT_EQ(df.close(), 0);
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path("big"))), df.data_size());

  for (int buffered = 0; buffered <= 1; ++buffered) {
    df.set_buffer_size(buffered ? 65536 : 0);
    ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
    std::vector<float> out(2048, 0.0f);
    ASSERT_EQ(io.readbuffer(reinterpret_cast<char*>(out.data())), 0);
    EXPECT_EQ(out, in);
    ASSERT_EQ(df.close(), 0);
  }
  std::filesystem::remove(path("big"));
}

// Held data, copies of the file in pieces with their header, and the copy of an open object.
TEST_F(DataFileTest, HeldDataCopiesAndCopiesOfAnOpenFile) {
  DataFile df;
  Describe(&df, path("src"), CT_INT16, true, 3, 4, 2, 6);
  const std::string data = RandomBytes(static_cast<size_t>(df.data_size()), 3);  // 36 bytes
  EXPECT_FALSE(df.holds_data());
  spit(path("src"), data + "trailing bytes are not raster data");
  EXPECT_TRUE(df.holds_data());
  ASSERT_EQ(df.copy(path("dst").c_str(), 12), 0);  // 36 = 3 x 12: a final empty piece
  EXPECT_EQ(slurp(path("dst")), data);
  DataFile copied;  // the header as well
  ASSERT_EQ(copied.read_hdr(path("dst").c_str()), 0);
  EXPECT_EQ(copied.header_offset, 6);

  EXPECT_EQ(df.copy(path("x").c_str(), 0), 1);
  EXPECT_EQ(df.copy(path("src").c_str(), 10), 1);  // onto itself: refused, source intact
  EXPECT_EQ(slurp(path("src")).substr(0, data.size()), data);
  df.lines_per_image = 10;  // longer than the file
  EXPECT_FALSE(df.holds_data());
  EXPECT_EQ(df.copy(path("dst").c_str(), 10), 4);

  ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
  DataFile copy = df;
  EXPECT_FALSE(copy.is_open());
  EXPECT_EQ(copy.name(), df.name());
  copy.set_name(path("copy").c_str());
  copy.lines_per_image = 11;
  ASSERT_EQ(copy.write_hdr(), 0);
  ASSERT_EQ(copied.read_hdr(path("copy").c_str()), 0);
  EXPECT_EQ(copied.header_offset, 6);
  EXPECT_EQ(copied.lines_per_image, 11);
}

// Values read in either byte order, from bytes at any alignment, written, and swapped in place.
TEST(ByteOrder, ReadersWritersAndSwappersInBothOrders) {
  const unsigned char be[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  const unsigned char minus_two[4] = {0xFF, 0xFF, 0xFF, 0xFE};
  const unsigned char f[6] = {0xC0, 0x50, 0, 0, 0x50, 0xC0};  // -3.25 both ways round
  const unsigned char d[8] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0};  // 1.5
  EXPECT_EQ(endi(), 'l');
  const std::pair<double, double> reads[] = {
      {ch2uint2(be, 'm'), 0x1234},         {ch2uint2(be, 'l'), 0x3412},
      {ch2uint4(be + 1, 'm'), 0x3456789A}, {ch2uint4(be + 1, 'l'), 0x9A785634},
      {ch2int2(minus_two + 2, 'm'), -2},   {ch2int2(minus_two + 2, 'l'), -257},
      {ch2int4(minus_two, 'm'), -2},       {ch2int4(minus_two, 'l'), -16777217},
      {ch2long4(minus_two, 'm'), -2},      {ch2long4(minus_two, 'l'), -16777217},
      {ch2float4(f, 'm'), -3.25},          {ch2float4(f + 2, 'l'), -3.25},
      {ch2double8(d, 'm'), 1.5},           {bsw2b(0x1234), 0x3412}};
  for (const auto& r : reads) EXPECT_EQ(r.first, r.second) << "read " << &r - reads;

  unsigned char b[18];
  short2ch(-300, b, 'm');
  float2ch(-3.25f, b + 2, 'm');
  float2ch(-3.25f, b + 6, 'l');
  long2ch(0x01020304, b + 10, 'l');
  long2ch(0x01020304, b + 14, 'm');
  EXPECT_EQ(std::vector<int>(b, b + 18), (std::vector<int>{0xFE, 0xD4, 0xC0, 0x50, 0, 0, 0, 0, 0x50,
                                                           0xC0, 4, 3, 2, 1, 1, 2, 3, 4}));

  // Items of `size` bytes reversed in place, `count` of them, when asked (no items of 6 bytes).
  const struct {
    int size, count, swap;
    std::vector<int> after;
  } swaps[] = {{2, 2, 1, {1, 0, 3, 2, 4}},
               {4, 1, 1, {3, 2, 1, 0, 4}},
               {8, 1, 1, {7, 6, 5, 4, 3, 2, 1, 0, 8}},
               {16, 1, 1, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
               {8, 1, 0, {0, 1, 2}},
               {6, 2, 1, {0, 1, 2}}};
  for (const auto& c : swaps) {
    for (int i = 0; i < 16; ++i) b[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(get_endian(b, c.count, c.size, c.swap), c.size == 6 ? -1 : 0);
    EXPECT_EQ(std::vector<int>(b, b + c.after.size()), c.after) << c.size;
  }
  swp_any(b, 7, 6);  // one whole group, one byte left
  EXPECT_EQ(std::vector<int>(b, b + 8), (std::vector<int>{5, 4, 3, 2, 1, 0, 6, 7}));
}

// The float forms count the largest finite float as infinite (the sources' overflow mark).
TEST(ByteOrder, Classification) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double big = std::numeric_limits<double>::max();
  const double largest = std::numeric_limits<float>::max();
  const double below = std::nextafter(std::numeric_limits<float>::max(), 0.0f);
  // The double forms, then the float forms of the value as a float.
  const struct {
    double v;
    int isinf, finite, isnan, isinf4, finite4, isnan4;
  } cases[] = {{-inf, 1, 0, 0, 1, 0, 0},     {inf, 1, 0, 0, 1, 0, 0},  {nan, 0, 0, 1, 0, 0, 1},
               {big, 0, 1, 0, 0, 0, 0},      {-1.5, 0, 1, 0, 0, 1, 0}, {largest, 0, 1, 0, 1, 0, 0},
               {-largest, 0, 1, 0, 1, 0, 0}, {below, 0, 1, 0, 0, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(myisinf(c.v), c.isinf) << c.v;
    EXPECT_EQ(myfinite(c.v), c.finite) << c.v;
    EXPECT_EQ(myisnan(c.v), c.isnan) << c.v;
    if (c.v == big) continue;  // no float
    const float f = static_cast<float>(c.v);
    EXPECT_EQ(myisinf4(f), c.isinf4) << c.v;
    EXPECT_EQ(myfinite4(f), c.finite4) << c.v;
    EXPECT_EQ(myisnan4(f), c.isnan4) << c.v;
  }
}

TEST(ByteOrderDeathTest, UnknownOrderLetterEndsTheProcess) {
  const unsigned char b[4] = {0};
  EXPECT_EXIT(ch2int4(b, 'x'), ::testing::ExitedWithCode(1), "");
}

class RasterHeaderTest : public MetadataTest {
 protected:
  // A header document whose "RasterInfo" block holds `fields` in order.
  std::string Xml(const std::map<std::string, std::string>& fields) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TessalXmlDoc>\n"
        "  <NumberOfChannels>1</NumberOfChannels>\n  <Description>My description</Description>\n"
        "  <Channel Number=\"1\">\n    <RasterInfo>\n";
    for (const auto& [key, value] : fields) s += "      <" + key + ">" + value + "</" + key + ">\n";
    return s + "    </RasterInfo>\n  </Channel>\n</TessalXmlDoc>\n";
  }
  std::map<std::string, std::string> GoodXml() {
    return {{"NrOfLinesPerImage", "20"}, {"NrOfPixelsPerLine", "100"}, {"HeaderOffset", "12"},
            {"RowPrefix", "17"},         {"ByteOrder", "1"},           {"CellType", "6"}};
  }
  std::string Legacy(const std::map<std::string, std::string>& keys) {
    std::string s = "\n[RasterInfo]\n";
    for (const auto& [key, value] : keys) s += key + " = " + value + "\n";
    return s;
  }
  std::map<std::string, std::string> GoodLegacy() {
    return {{"HeaderOffset", "12"},      {"RowPrefix", "17"},   {"NrOfPixelsPerLine", "100"},
            {"NrOfLinesPerImage", "20"}, {"CellType", "INT16"}, {"ByteOrder", "MSBFirst"}};
  }
  // read_hdr of a header file with the given text; BufferFile's reader agrees.
  int ReadHeader(const std::string& text, DataFile* df) {
    const std::string name = path("h" + std::to_string(++count_));
    spit(name + ".hdr", text);
    const int result = df->read_hdr(name.c_str());
    EXPECT_EQ(BufferFile().readhdr((name + ".hdr").c_str()), result);
    return result;
  }
  int count_ = 0;
};

TEST_F(RasterHeaderTest, XmlHeaderRoundTripKeepsOtherBlocks) {
  const std::string name = path("scene");
  spit(name + ".hdr",
       "<?xml version=\"1.0\"?>\n<TessalXmlDoc><NumberOfChannels>1</NumberOfChannels>"
       "<Description>My description</Description><Channel Number=\"1\"><Other><A>5</A>"
       "</Other></Channel></TessalXmlDoc>\n");
  DataFile df;
  // A header offset beyond 2 GiB: product data sets start there.
  Describe(&df, name, CT_SHORT_COMPLEX, true, 42, 5000, 17, 3000000000LL);
  ASSERT_EQ(df.write_hdr(), 0);
  ASSERT_EQ(df.write_hdr(), 0);  // rewriting keeps one block

  const std::string text = slurp(name + ".hdr");
  EXPECT_NE(text.find("<HeaderOffset>3000000000</HeaderOffset>"), std::string::npos);
  EXPECT_NE(text.find("<A>5</A>"), std::string::npos);
  EXPECT_EQ(text.find("<RasterInfo>"), text.rfind("<RasterInfo>"));

  DataFile back;
  ASSERT_EQ(back.read_hdr(name.c_str()), 0);
  EXPECT_EQ(back.header_offset, 3000000000LL);
}

TEST_F(RasterHeaderTest, LegacyHeaderForm) {
  DataFile df;
  ASSERT_EQ(ReadHeader(Legacy(GoodLegacy()), &df), 0);
  EXPECT_EQ(df.cell_type, CT_INT16);
  EXPECT_EQ(df.byte_order, 1);
  EXPECT_EQ(df.header_offset, 12);

  auto keys = GoodLegacy();
  keys["ByteOrder"] = "LSBFirst";
  keys["CellType"] = "FLOAT_COMPLEX";
  ASSERT_EQ(ReadHeader(Legacy(keys), &df), 0);
  EXPECT_EQ(df.byte_order, 0);
  EXPECT_EQ(df.cell_type, CT_FLOAT_COMPLEX);

  keys["CellType"] = "int16";  // texts are case-sensitive
  EXPECT_EQ(ReadHeader(Legacy(keys), &df), 1);
  EXPECT_EQ(df.cell_type, -1);
}

TEST_F(RasterHeaderTest, HostileHeadersAreRefused) {
  DataFile df;
  // Each key of either form missing.
  for (const auto& [key, value] : GoodXml()) {
    SCOPED_TRACE(key);
    auto fields = GoodXml();
    fields.erase(key);
    EXPECT_EQ(ReadHeader(Xml(fields), &df), 1);
    auto keys = GoodLegacy();
    keys.erase(key);
    EXPECT_EQ(ReadHeader(Legacy(keys), &df), 1);
  }
  // Impossible values; in both forms where the legacy form holds numbers (a line of 3 GB).
  const struct {
    const char *key, *value;
    bool legacy;
  } bad[] = {{"NrOfPixelsPerLine", "-5", true},
             {"NrOfLinesPerImage", "-1", true},
             {"RowPrefix", "-17", true},
             {"HeaderOffset", "-12", true},
             {"HeaderOffset", "1.5", true},
             {"HeaderOffset", "1e300", true},
             {"NrOfLinesPerImage", "99999999999999999999", true},
             {"RowPrefix", "12abc", true},
             {"CellType", "10", false},
             {"CellType", "-1", false},
             {"ByteOrder", "2", false},
             {"NrOfPixelsPerLine", "2000000000", true},
             {"NrOfPixelsPerLine", "1500000000", true}};
  for (const auto& c : bad) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    auto fields = GoodXml();
    fields[c.key] = c.value;
    EXPECT_EQ(ReadHeader(Xml(fields), &df), 1);
    if (!c.legacy) continue;
    auto keys = GoodLegacy();
    keys[c.key] = c.value;
    EXPECT_EQ(ReadHeader(Legacy(keys), &df), 1);
  }
  // Not a header at all, and no header.
  EXPECT_EQ(ReadHeader(std::string("\x01\xff<Tessal\0[Raster", 17), &df), 1);
  EXPECT_EQ(ReadHeader("", &df), 1);
  EXPECT_EQ(df.read_hdr(path("absent").c_str()), 1);
  EXPECT_EQ(df.read_hdr(nullptr), 1);

  // A description that no reader would accept is not written either.
  df.set_name(path("bad").c_str());
  df.pixels_per_line = -1;
  EXPECT_EQ(df.write_hdr(), 1);
  EXPECT_EQ(DataFile::check_description(1, -1, 0, 0, CT_INT16, 0), 1);
}

constexpr int kPixels = 5;
constexpr int kLines = 3;

class BufferIOTest : public MetadataTest {};

// Each pair read as a window and written as a whole raster; complex to real is refused.
TEST_F(BufferIOTest, EveryConversionPairInBothByteOrders) {
  for (int big = 0; big <= 1; ++big) {
    for (int file = 0; file <= 7; ++file) {
      spit(path("in"), MakeRaster(file, big, kLines, kPixels));
      for (int mem = 0; mem <= 7; ++mem) {
        SCOPED_TRACE("file type " + std::to_string(file) + ", memory type " + std::to_string(mem) +
                     (big ? ", big-endian" : ", little-endian"));
        DataFile df;
        Describe(&df, path("in"), file, big, kLines, kPixels);
        BufferIO io = Window(&df, 1, 2, 1, 3, mem);
        std::string got(static_cast<size_t>(6 * cell_type_size(mem)), '\xEE');
        const bool real_file = Components(file) == 1;
        if (!real_file && Components(mem) == 1) {
          EXPECT_EQ(io.readbuffer(&got[0]), 1);
          EXPECT_EQ(got, std::string(got.size(), '\xEE'));
        } else {
          EXPECT_EQ(io.readbuffer(&got[0]), 0);
          EXPECT_EQ(got, Samples(mem, false, 1, 1, 3, real_file) +
                             Samples(mem, false, 2, 1, 3, real_file));
        }

        // Each file type has its own size: the raster is written afresh.
        std::filesystem::remove(path("out"));
        DataFile target;
        Describe(&target, path("out"), file, big, kLines, kPixels);
        BufferIO writer = Window(&target, 0, kLines, 0, kPixels, mem);
        std::string samples;
        for (int k = 0; k < kLines; ++k) samples += Samples(mem, false, k, 0, kPixels);
        if (Components(mem) == 2 && real_file) {
          EXPECT_EQ(writer.writebuffer(samples.data()), 1);
          continue;
        }
        ASSERT_EQ(writer.writebuffer(samples.data()), 0);
        ASSERT_EQ(target.close(), 0);
        EXPECT_EQ(slurp(path("out")),
                  MakeRaster(file, big, kLines, kPixels, true, Components(mem) == 1));
      }
    }
  }
}

// A window written into a closed raster leaves every byte outside it.
TEST_F(BufferIOTest, WindowWrittenIntoAClosedRasterKeepsTheRest) {
  constexpr int kWideLines = 6;
  constexpr int kWidePixels = 9;
  const struct {
    int type;
    bool big;
    int buffer;  // DataFile buffer size, 0: unbuffered
    int firstLine, numLines, firstSample, numSamples;
    bool prefixes;  // the prefixes of the window's lines instead of its samples
  } cases[] = {
      {CT_SHORT_COMPLEX, true, 0, 2, 2, 3, 4, false},
      {CT_SHORT_COMPLEX, true, 64, 2, 2, 3, 4, false},       // buffer shorter than a line
      {CT_SHORT_COMPLEX, true, 1 << 20, 2, 2, 3, 4, false},  // buffer larger than the file
      {CT_FLOAT32, false, 0, 0, 1, 0, kWidePixels, false},   // the first line
      {CT_FLOAT64, true, 64, 5, 1, 8, 1, false},             // the last sample
      {CT_INT16, false, 0, 1, 3, 0, 0, true},
      {CT_DOUBLE_COMPLEX, false, 4096, 3, 2, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " buffer " + std::to_string(c.buffer) +
                 (c.prefixes ? " prefixes" : " samples"));
    const std::string file = path("raster");
    std::string expected = MakeRaster(c.type, c.big, kWideLines, kWidePixels);
    spit(file, expected);
    const int64_t size = cell_type_size(c.type);
    const int64_t line = kPrefix + kWidePixels * size;
    std::string window;
    for (int k = c.firstLine; k < c.firstLine + c.numLines; ++k) {
      const size_t at = static_cast<size_t>(kOffset + k * line);
      if (c.prefixes) {
        const std::string prefix(kPrefix, static_cast<char>('a' + k));
        expected.replace(at, kPrefix, prefix);
        window += prefix;
      } else {
        expected.replace(at + kPrefix + c.firstSample * size, c.numSamples * size,
                         Samples(c.type, c.big, k + 100, c.firstSample, c.numSamples));
        window += Samples(c.type, false, k + 100, c.firstSample, c.numSamples);
      }
    }

    DataFile df;
    Describe(&df, file, c.type, c.big, kWideLines, kWidePixels);
    df.set_buffer_size(c.buffer);
    BufferIO io = Window(&df, c.firstLine, c.numLines, c.firstSample, c.numSamples, c.type);
    ASSERT_FALSE(df.is_open());
    ASSERT_EQ(c.prefixes ? io.writeprefix(window.data()) : io.writebuffer(window.data()), 0);
    ASSERT_EQ(df.close(), 0);
    EXPECT_EQ(slurp(file), expected);
  }
}

TEST_F(BufferIOTest, RefusesBadWindowsAndTypes) {
  spit(path("w"), MakeRaster(CT_INT16, false, kLines, kPixels));
  DataFile df;
  Describe(&df, path("w"), CT_INT16, false, kLines, kPixels);
  BufferIO io(&df);
  float out[kPixels + 1] = {0};
  struct Case {
    int first_line, num_lines, first_sample, num_samples, type, room, result;
  };
  const Case windows[] = {{0, 1, 3, 3, CT_FLOAT32, -1, 1},       // one past the line end
                          {0, 1, -1, 2, CT_FLOAT32, -1, 1},      // before the line start
                          {kLines, 1, 0, 2, CT_FLOAT32, -1, 1},  // past the last line
                          {0, 1, 0, 2, CT_INT8, -1, 1},          // no such conversion
                          {0, 1, 0, 2, CT_FLOAT32, 4, 1},        // room for one float only
                          {0, INT32_MAX, 0, INT32_MAX, CT_FLOAT32, INT32_MAX, 1},
                          {0, 1, 0, 2, CT_FLOAT32, 8, 0}};
  for (const Case& w : windows) {
    io = Window(&df, w.first_line, w.num_lines, w.first_sample, w.num_samples, w.type);
    char* o = reinterpret_cast<char*>(out);
    EXPECT_EQ(w.room < 0 ? io.readbuffer(o) : io.readbuffer(o, w.room), w.result) << w.first_line;
    EXPECT_EQ(out[1], w.result == 0 ? static_cast<float>(Re(0, 1)) : 0.0f);  // untouched
  }
  BufferIO none;
  EXPECT_EQ(none.readbuffer(reinterpret_cast<char*>(out)), 1);

  // The description promises more lines than the file holds.
  df.close();
  df.lines_per_image = kLines + 1;
  io.first_line = kLines;
  io.num_lines = 1;
  EXPECT_EQ(io.readbuffer(reinterpret_cast<char*>(out)), 4);
  df.close();
}

// Seven repetitions of `values`: long enough for the vectorised loops and their tails.
template <class T>
std::vector<T> Repeated(const std::vector<T>& values) {
  std::vector<T> out;
  for (int k = 0; k < 7; ++k) out.insert(out.end(), values.begin(), values.end());
  return out;
}

// Floating point to integer rounded half away from zero, saturated, NaN as 0; swapped input.
TEST(SampleConvert, RoundsHalfAwayFromZeroSaturatesAndSwaps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto floats =
      Repeated<float>({2.5f, -2.5f, 1.5f, -0.5f, 0.49999997f, 3.49f, 1e10f, nan, 1e6f, -1e6f});
  const auto ints = Repeated<int32_t>({3, -3, 2, -1, 0, 3, INT32_MAX, 0, 1000000, -1000000});
  const auto shorts = Repeated<int16_t>({3, -3, 2, -1, 0, 3, 32767, 0, 32767, -32768});
  const size_t n = floats.size();
  std::vector<int32_t> i(n);
  std::vector<int16_t> s(n);
  convert_samples(floats.data(), CT_FLOAT32, false, i.data(), CT_INT32, n);
  EXPECT_EQ(i, ints);
  convert_samples(floats.data(), CT_FLOAT32, false, s.data(), CT_INT16, n);
  EXPECT_EQ(s, shorts);
  convert_samples(ints.data(), CT_INT32, false, s.data(), CT_INT16, n);
  EXPECT_EQ(s, shorts);
  const auto doubles = Repeated<double>({-1.5, 1.5, 0.5, -0.5, 2.4999, 40000, -7, 0, -4e4, 1e300});
  convert_samples(doubles.data(), CT_FLOAT64, false, s.data(), CT_INT16, n);
  EXPECT_EQ(s, Repeated<int16_t>({-2, 2, 1, -1, 2, 32767, -7, 0, -32768, 32767}));
  std::vector<int32_t> swapped = ints;
  swap_samples(swapped.data(), CT_INT32, n);
  std::vector<float> back(n);
  convert_samples(swapped.data(), CT_INT32, true, back.data(), CT_FLOAT32, n);
  EXPECT_EQ(back[6], static_cast<float>(INT32_MAX));
  EXPECT_EQ(back[n - 1], -1e6f);
}

constexpr int kBufferPixels = 37;
constexpr int kBufferLines = 7;

class BufferFileTest : public MetadataTest {
 protected:
  // A big-endian SHORT_COMPLEX raster "sc", described in *bf by its parameter-file header.
  std::string MakeShortComplex(BufferFile* bf) {
    const std::string bytes = MakeRaster(CT_SHORT_COMPLEX, true, kBufferLines, kBufferPixels);
    spit(path("sc"), bytes);
    spit(path("sc.hdr"),
         "[RasterInfo]\nHeaderOffset = 11\nRowPrefix = 17\n"
         "NrOfPixelsPerLine = 37\nNrOfLinesPerImage = 7\n"
         "CellType = SHORT_COMPLEX\nByteOrder = MSBFirst\n");
    bf->setFilename(path("sc").c_str());
    EXPECT_EQ(bf->readhdr(), 0);
    return bytes;
  }
};

// Seeks, reads and writes in update mode act as on the bytes in memory and all reach the disk.
TEST_F(BufferFileTest, UpdateModeMatchesAPlainFileAndKeepsEveryByte) {
  for (int buffer : {0, 1, 8, 64, 4096}) {
    for (int history : {0, 3, 32}) {
      SCOPED_TRACE("buffer " + std::to_string(buffer) + " history " + std::to_string(history));
      std::mt19937 rng(static_cast<unsigned>(buffer * 131 + history));
      std::string model(500, '\0');
      for (char& c : model) c = static_cast<char>(rng());
      const std::string name = path("u");
      spit(name, model);
      BufferFile bf;
      bf.setFilename(name.c_str());
      ASSERT_EQ(bf.open(BufferFile::kOpUpdate), 0);
      ASSERT_EQ(bf.initbuffer(buffer, history), 0);
      int64_t pos = 0;
      std::vector<char> data(300);
      for (int step = 0; step < 400; ++step) {
        const int n = static_cast<int>(rng() % (step % 7 == 0 ? 300 : 40));
        const unsigned op = rng() % 4;
        if (op == 0) {  // seek, sometimes beyond the end
          pos = rng() % (model.size() + 30);
          ASSERT_EQ(bf.seek(pos, BufferFile::kSeekSet), 0);
        } else if (op == 1) {
          const int64_t expect =
              std::max<int64_t>(0, std::min<int64_t>(n, int64_t(model.size()) - pos));
          ASSERT_EQ(bf.read(data.data(), n), expect) << "step " << step;
          if (expect > 0) {
            ASSERT_EQ(std::string(data.data(), expect), model.substr(pos, expect)) << step;
          }
          pos += expect;
        } else {
          for (int i = 0; i < n; ++i) data[i] = static_cast<char>(rng());
          ASSERT_EQ(bf.write(data.data(), n), n);
          if (pos + n > int64_t(model.size())) model.resize(pos + n, '\0');
          model.replace(pos, n, data.data(), n);
          pos += n;
        }
        ASSERT_EQ(bf.tell(), pos) << "step " << step;
      }
      ASSERT_EQ(bf.close(), 0);
      EXPECT_EQ(slurp(name), model);
    }
  }
}

TEST_F(BufferFileTest, HostileSizesAreRefused) {
  BufferFile bf;
  MakeShortComplex(&bf);
  ASSERT_EQ(bf.open(BufferFile::kOpRead), 0);
  EXPECT_EQ(bf.initbuffer(-1, 0), 1);
  EXPECT_EQ(bf.initbuffer(INT_MAX, 0), 1);
  EXPECT_EQ(bf.initbuffer(64, -1), 1);
  EXPECT_EQ(bf.seek(-1, BufferFile::kSeekSet), 1);
  EXPECT_EQ(bf.seek(0, 7), 1);
  char byte;
  EXPECT_EQ(bf.read(&byte, -5), 0);
  std::vector<fcomplex> out(kBufferPixels * kBufferLines);
  const int windows[][4] = {{-1, 1, 0, 0},
                            {0, -1, 0, 0},
                            {kBufferLines - 1, 2, 0, 0},
                            {0, 1, -1, 0},
                            {0, 1, 5, kBufferPixels},
                            {0, INT_MAX, 0, INT_MAX}};
  for (const auto& w : windows) {
    EXPECT_EQ(bf.readbuffer(out.data(), w[0], w[1], w[2], w[3]), 1) << w[0] << " " << w[1];
  }
  EXPECT_EQ(bf.writebuffer(out.data(), 0, 1, 0, 0), 1);  // read mode
  // A description claiming more lines than the file holds reads short.
  bf.setLines(kBufferLines + 1);
  EXPECT_EQ(bf.readbuffer(out.data(), kBufferLines, 1, 0, 0), 4);
  bf.setSamples(-3);
  EXPECT_EQ(bf.readbuffer(out.data(), 0, 1, 0, 1), 1);
  bf.close();
  EXPECT_EQ(bf.readbuffer(out.data(), 0, 1, 0, 1), 9);
  EXPECT_EQ(bf.open(0), 1);
  BufferFile missing;
  missing.setFilename(path("nothing").c_str());
  EXPECT_EQ(missing.open(BufferFile::kOpRead), 9);
  char shortName[8];
  EXPECT_EQ(bf.getFilename(shortName, sizeof shortName), 1);  // cut, terminated
  EXPECT_EQ(std::string(shortName), path("sc").substr(0, 7));

  // Header names (damaged headers: with those of DataFile).
  EXPECT_EQ(BufferFile().readhdr("a.h"), 1);
  EXPECT_EQ(BufferFile().readhdr(path("missing.hdr").c_str()), 1);
}

// A written window reads back, single samples come from their place in the file's byte order;
// a window or header that cannot be written is a write failure.
TEST_F(BufferFileTest, WrittenWindowsReadBackAndFailedWritesAreReported) {
  BufferFile bf;
  const std::string bytes = MakeShortComplex(&bf);
  ASSERT_EQ(bf.open(BufferFile::kOpUpdate), 0);
  std::vector<fcomplex> in(10), out(10);
  for (size_t k = 0; k < in.size(); ++k) in[k] = fcomplex(3.0f * k, -2.0f * k);
  ASSERT_EQ(bf.writebuffer(in.data(), 2, 2, 3, 5), 0);
  ASSERT_EQ(bf.readbuffer(out.data(), 2, 2, 3, 5), 0);
  EXPECT_EQ(out, in);
  bf.setType(CT_INT16);  // the same lines as real and imaginary parts
  bf.setSamples(2 * kBufferPixels);
  for (const int line : {0, kBufferLines - 1}) {
    for (const int k : {0, 7, 2 * kBufferPixels - 1}) {
      const size_t at = kOffset + line * (kPrefix + 4 * kBufferPixels) + kPrefix + 2 * k;
      const auto big = static_cast<int16_t>((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
      EXPECT_EQ(bf.readShort(line, k), big) << line << " " << k;
    }
  }
  ASSERT_EQ(bf.close(), 0);

  BufferFile full;
  full.setFilename("/dev/full");
  full.setType(CT_INT16);
  full.setSamples(4);
  full.setLines(1);
  full.setFileEndian(endi() == 'm' ? 0 : 1);  // samples swapped on their way out
  ASSERT_EQ(full.open(BufferFile::kOpWrite), 0);
  ASSERT_EQ(full.initbuffer(0, 0), 0);
  const short row[4] = {1, 2, 3, 4};
  EXPECT_EQ(full.writebuffer(row, 0, 1, 0, 4), 5);
  EXPECT_NE(full.writeOffset("header", 6), 0);
}

}  // namespace
