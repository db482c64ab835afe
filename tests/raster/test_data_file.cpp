/*
 * Exercises DataFile as a plain byte file and as a described raster. It checks that buffered and
 * unbuffered transfers through arbitrary seeks give the same bytes, and the result codes these
 * tests expect: 0 for success, 1 for a refused argument or mode, 9 for a missing or closed file
 * and 4 for a short read. It checks offsets above 2^32 through a one-line BufferIO window, and
 * copies of the data together with the header. Each buffer size must be set before open, because
 * close drops the buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "raster/buffer_io.h"
#include "raster/data_file.h"
#include "raster_fixture.h"

namespace {

using namespace raster_test;

class DataFileTest : public raster_test::ScratchDir {};

// The same n and seed always give the same bytes, so a failing case repeats exactly.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// Written second half first and then in uneven pieces, and read through
// random seeks (absolute, and short steps back), the file holds and gives
// its bytes, unbuffered and with buffers of several sizes.
TEST_F(DataFileTest, BufferedAndUnbufferedTransfersGiveTheSameBytes) {
  // 100003 is odd, so the halves differ in length: 50001 and 50002 bytes.
  const std::string data = RandomBytes(100003, 1);
  const int64_t size = static_cast<int64_t>(data.size());
  const int64_t half = size / 2;
  DataFile df;
  df.set_name(path("r").c_str());
  // The sizes run from unbuffered (0) through one byte and odd small sizes to a buffer larger than
  // the whole file.
  for (int buffer : {0, 1, 7, 1000, 65536, 300000}) {
    SCOPED_TRACE(buffer);
    df.set_buffer_size(buffer);
    ASSERT_EQ(df.open(DataFile::kOpenCreate), 0);
    ASSERT_EQ(df.seek(half, DataFile::kSeekSet), 0);
    ASSERT_EQ(df.write(data.data() + half, size - half), 0);
    ASSERT_EQ(df.seek(0, DataFile::kSeekSet), 0);
    for (int64_t at = 0; at < half;) {
      // Piece lengths are 1 + at % 977, clipped at half. For example, at 0 a piece is 1 byte, at 1
      // it is 2 bytes and at 3 it is 4 bytes.
      const int64_t n = std::min<int64_t>(half - at, 1 + at % 977);
      ASSERT_EQ(df.write(data.data() + at, n), 0);
      at += n;
      ASSERT_EQ(df.tell(), at);
    }
    char c;
    // A read on a file opened with kOpenCreate is refused with code 1.
    EXPECT_EQ(df.read(&c, 1), 1);  // open for writing
    ASSERT_EQ(df.close(), 0);
    ASSERT_EQ(slurp(path("r")), data);

    df.set_buffer_size(buffer);
    ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
    EXPECT_EQ(df.is_buffered(), buffer > 0);
    std::mt19937 gen(7);
    for (int step = 0; step < 300; ++step) {
      // back is capped at tell(), so a step back never passes offset 0.
      const int64_t back = std::min<int64_t>(df.tell(), gen() % 50);
      // Every third step jumps to a random absolute offset. The other steps move back by up to 49
      // bytes.
      ASSERT_EQ(step % 3 == 0 ? df.seek(gen() % size, DataFile::kSeekSet)
                              : df.seek(-back, DataFile::kSeekCurrent),
                0);
      const int64_t at = df.tell();
      // A piece is shorter than 9000 bytes and is clipped at the end of the file, so it may be
      // empty.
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
  // Bytes 4..7 are overwritten after bytes 0..3 were read through the 64-byte buffer. The read
  // from offset 2 must still return the new bytes between the old ones.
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
  // A missing file gives 9 for both read and update opens.
  EXPECT_EQ(df.open(DataFile::kOpenRead), 9);
  EXPECT_EQ(df.open(DataFile::kOpenUpdate), 9);
  df.set_name(path("f").c_str());
  EXPECT_TRUE(df.exists());
  // 7 is not an open mode, so open gives 1 and the file stays closed; the read that follows
  // therefore gives 9.
  EXPECT_EQ(df.open(7), 1);
  char buf[16];
  EXPECT_EQ(df.read(buf, 1), 9);
  EXPECT_EQ(df.close(), 0);  // closing a closed file

  ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
  EXPECT_EQ(df.seek(0, DataFile::kSeekEnd), 1);  // unbuffered: no origin 2
  // A negative absolute offset is refused with 1, as is a write to a file opened for reading.
  EXPECT_EQ(df.seek(-1, DataFile::kSeekSet), 1);
  EXPECT_EQ(df.write("x", 1), 1);
  ASSERT_EQ(df.seek(8, DataFile::kSeekSet), 0);
  // Asking for 3 bytes at offset 8 of a 10-byte file gives 4.
  EXPECT_EQ(df.read(buf, 3), 4);  // two bytes left
  ASSERT_EQ(df.close(), 0);

  df.set_buffer_size(4);
  ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
  // With a buffer, an offset from the end is accepted: -3 from 10 bytes is offset 7.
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
  // Halves such as -1000.5 are exact in float, so the round trip can be compared exactly.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) - 1000.5f;
  ASSERT_EQ(df.open(DataFile::kOpenCreate), 0);
  // One byte at the last offset gives the file its full size without writing the rest.
  ASSERT_EQ(df.seek(df.data_size() - 1, DataFile::kSeekSet), 0);
  ASSERT_EQ(df.write("", 1), 0);
  // The window is one whole line in the file's own cell type, so the samples pass unconverted.
  BufferIO io(&df);
  io.first_line = static_cast<int32_t>(line);
  io.num_lines = 1;
  io.num_samples = 1024;
  io.output_type = CT_FLOAT_COMPLEX;
  ASSERT_EQ(io.writebuffer(reinterpret_cast<const char*>(in.data())), 0);
  EXPECT_EQ(df.tell(), df.line_offset(line + 1));
  ASSERT_EQ(df.close(), 0);
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path("big"))), df.data_size());

  // io still refers to df, so it reads through each reopened file, first unbuffered and then with
  // a 64 KiB buffer.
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

TEST_F(DataFileTest, CopyWritesDataAndHeader) {
  DataFile df;
  // 6 header bytes plus 3 lines of (2 prefix bytes + 4 * 2 sample bytes) make the 36 bytes of
  // data_size().
  Describe(&df, path("src"), CT_INT16, true, 3, 4, 2, 6);
  const std::string data = RandomBytes(static_cast<size_t>(df.data_size()), 3);  // 36 bytes
  EXPECT_FALSE(df.holds_data());
  spit(path("src"), data + "trailing bytes are not raster data");
  // The file now holds data_size() bytes; the bytes beyond them still count as holding the data.
  EXPECT_TRUE(df.holds_data());
  ASSERT_EQ(df.copy(path("dst").c_str(), 12), 0);  // 36 = 3 x 12: a final empty piece
  EXPECT_EQ(slurp(path("dst")), data);
  DataFile copied;  // the header as well
  ASSERT_EQ(copied.read_hdr(path("dst").c_str()), 0);
  EXPECT_EQ(copied.header_offset, 6);

  // A piece size of 0 is refused with 1.
  EXPECT_EQ(df.copy(path("x").c_str(), 0), 1);
  EXPECT_EQ(df.copy(path("src").c_str(), 10), 1);  // onto itself: refused, source intact
  EXPECT_EQ(slurp(path("src")).substr(0, data.size()), data);
  df.lines_per_image = 10;  // longer than the file
  EXPECT_FALSE(df.holds_data());
  // The description now asks for more bytes than the file holds, so copy gives the short-read code
  // 4.
  EXPECT_EQ(df.copy(path("dst").c_str(), 10), 4);

  // A copy of an open file is closed and writes its header like the original.
  ASSERT_EQ(df.open(DataFile::kOpenRead), 0);
  DataFile copy = df;
  EXPECT_FALSE(copy.is_open());
  EXPECT_EQ(copy.name(), df.name());
  copy.set_name(path("copy").c_str());
  copy.lines_per_image = 11;
  // The copy writes the header under its new name, keeping the copied header_offset but using its
  // own lines_per_image.
  ASSERT_EQ(copy.write_hdr(), 0);
  ASSERT_EQ(copied.read_hdr(path("copy").c_str()), 0);
  EXPECT_EQ(copied.header_offset, 6);
  EXPECT_EQ(copied.lines_per_image, 11);
}

}  // namespace
