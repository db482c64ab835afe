// DEFLATE (RFC 1951) in a zlib wrapper (RFC 1950): literals and distance-4
// runs, coded with dynamic Huffman codes per block, or stored where that is
// shorter.
#include "geocode/tile_deflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit writer stores words as they are");

namespace {

// Input bytes per block: small enough for the codes to follow the data, large
// enough for the block header not to count, and never more than a stored
// block holds.
constexpr size_t kBlock = size_t{1} << 15;
constexpr int kEndOfBlock = 256;
constexpr int kLiteralLengthSymbols = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMaxBits = 15;           // longest literal/length or distance code
constexpr int kMaxCodeLengthBits = 7;  // longest code of the code-length alphabet
// Runs are back-references at distance 4, distance symbol 3 without extra bits.
constexpr size_t kRunDistance = 4;
constexpr int kRunDistanceSymbol = 3;
constexpr size_t kMaxRun = 258;
// Shorter runs go as literals: their length and distance codes would take
// about as many bits as the literals do.
constexpr size_t kShortestRun = 16;
// zlib header: DEFLATE with a 32 KiB window, fastest compression, no dictionary.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};
constexpr uint32_t kAdlerModulus = 65521;
constexpr size_t kAdlerChunk = 5552;  // bytes before the Adler-32 sums must be reduced
// Order in which a block header gives the code-length code's lengths.
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Length symbols 257 to 285: the shortest length of each and its extra bits.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Length symbol and extra bits of each run length.
struct LengthCode {
  uint16_t symbol;
  uint8_t extraBits;
  uint16_t extra;
};

const std::array<LengthCode, kMaxRun + 1>& LengthCodes() {
  static const std::array<LengthCode, kMaxRun + 1> table = [] {
    std::array<LengthCode, kMaxRun + 1> t{};
    for (int s = 28; s >= 0; --s)
      for (size_t length = kLengthBase[s]; length <= kMaxRun && t[length].symbol == 0; ++length)
        t[length] = {static_cast<uint16_t>(257 + s), kLengthExtraBits[s],
                     static_cast<uint16_t>(length - kLengthBase[s])};
    return t;
  }();
  return table;
}

// Code lengths of an optimal prefix code for `frequency`, none longer than
// `maxBits`; symbols of frequency 0 get no code.
void CodeLengths(const uint32_t* frequency, int symbols, int maxBits, uint8_t* length) {
  struct Entry {
    uint32_t key;
    uint16_t symbol;
  };
  Entry a[kLiteralLengthSymbols];
  int n = 0;
  for (int s = 0; s < symbols; ++s) {
    length[s] = 0;
    if (frequency[s] > 0) a[n++] = {frequency[s], static_cast<uint16_t>(s)};
  }
  if (n == 0) return;
  if (n == 1) {
    length[a[0].symbol] = 1;
    return;
  }
  std::sort(a, a + n, [](const Entry& x, const Entry& y) { return x.key < y.key; });
  // Moffat and Katajainen's in-place computation of the code lengths from the
  // frequencies in ascending order.
  a[0].key += a[1].key;
  int root = 0, leaf = 2;
  for (int next = 1; next < n - 1; ++next) {
    if (leaf >= n || a[root].key < a[leaf].key) {
      a[next].key = a[root].key;
      a[root++].key = static_cast<uint32_t>(next);
    } else {
      a[next].key = a[leaf++].key;
    }
    if (leaf >= n || (root < next && a[root].key < a[leaf].key)) {
      a[next].key += a[root].key;
      a[root++].key = static_cast<uint32_t>(next);
    } else {
      a[next].key += a[leaf++].key;
    }
  }
  a[n - 2].key = 0;
  for (int next = n - 3; next >= 0; --next) a[next].key = a[a[next].key].key + 1;
  int available = 1, used = 0, depth = 0;
  root = n - 2;
  int next = n - 1;
  while (available > 0) {
    while (root >= 0 && static_cast<int>(a[root].key) == depth) {
      ++used;
      --root;
    }
    while (available > used) {
      a[next--].key = static_cast<uint32_t>(depth);
      --available;
    }
    available = 2 * used;
    ++depth;
    used = 0;
  }
  // Codes per length, the longer ones folded into maxBits and the Kraft sum
  // restored by lengthening the longest shorter code.
  int count[kLiteralLengthSymbols + 1] = {};
  for (int i = 0; i < n; ++i) ++count[std::min<int>(a[i].key, maxBits)];
  uint32_t total = 0;
  for (int bits = maxBits; bits > 0; --bits)
    total += static_cast<uint32_t>(count[bits]) << (maxBits - bits);
  while (total > (uint32_t{1} << maxBits)) {
    --count[maxBits];
    for (int bits = maxBits - 1; bits > 0; --bits)
      if (count[bits] > 0) {
        --count[bits];
        count[bits + 1] += 2;
        break;
      }
    --total;
  }
  // The most frequent symbols get the shortest codes.
  int j = n;
  for (int bits = 1; bits <= maxBits; ++bits)
    for (int k = count[bits]; k > 0; --k) length[a[--j].symbol] = static_cast<uint8_t>(bits);
}

// Canonical codes for the lengths, bit-reversed as DEFLATE sends them.
void Codes(const uint8_t* length, int symbols, uint16_t* code) {
  int count[kMaxBits + 1] = {};
  for (int s = 0; s < symbols; ++s) ++count[length[s]];
  count[0] = 0;
  uint32_t next[kMaxBits + 2] = {};
  for (int bits = 1; bits <= kMaxBits; ++bits) next[bits] = (next[bits - 1] + count[bits - 1]) << 1;
  for (int s = 0; s < symbols; ++s) {
    const int bits = length[s];
    if (bits == 0) continue;
    uint32_t c = next[bits]++, reversed = 0;
    for (int b = 0; b < bits; ++b, c >>= 1) reversed = (reversed << 1) | (c & 1);
    code[s] = static_cast<uint16_t>(reversed);
  }
}

// Bits out, least significant first. Each put stores a whole word and moves
// on by the bytes completed, so the caller leaves 8 bytes of room beyond the
// output.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}
  // Adds bits without storing: at most 56 may be held before a put.
  void add(uint32_t bits, int count) {
    buffer_ |= uint64_t{bits} << count_;
    count_ += count;
  }
  void put(uint32_t bits, int count) {
    add(bits, count);
    std::memcpy(out_, &buffer_, 8);
    out_ += count_ >> 3;
    buffer_ >>= count_ & ~7;
    count_ &= 7;
  }
  // Pads to a whole byte.
  void align() {
    if (count_ > 0) put(0, 8 - count_);
  }
  // Bytes as they are; an empty input may have no address.
  void bytes(const uint8_t* from, size_t size) {
    if (size == 0) return;
    std::memcpy(out_, from, size);
    out_ += size;
  }
  // Bytes written, counting the bits held as a whole byte.
  size_t size(const uint8_t* start) const {
    return static_cast<size_t>(out_ - start) + (count_ > 0 ? 1 : 0);
  }

 private:
  uint8_t* out_;
  uint64_t buffer_ = 0;
  int count_ = 0;
};

uint32_t Adler32(const uint8_t* p, size_t size) {
  // The byte sum and the sum of the running sums of each chunk, from column
  // sums over 32-byte rows that vectorise: within a chunk of n bytes, byte i
  // adds (n - i) times to the second sum.
  constexpr size_t kRow = 32, kRows = kAdlerChunk / kRow;
  uint32_t a = 1, b = 0;
  while (size > 0) {
    const size_t rows = std::min(size / kRow, kRows);
    size_t chunk = rows * kRow;
    if (rows > 0) {
      uint32_t column[kRow] = {}, before[kRow] = {};
      for (size_t r = 0; r < rows; ++r, p += kRow)
        for (size_t j = 0; j < kRow; ++j) {
          before[j] += column[j];
          column[j] += p[j];
        }
      uint64_t sum = 0, weighted = 0;
      for (size_t j = 0; j < kRow; ++j) {
        sum += column[j];
        weighted += uint64_t{kRow} * before[j] + (kRow - j) * uint64_t{column[j]};
      }
      b = static_cast<uint32_t>((b + uint64_t{chunk} * a + weighted) % kAdlerModulus);
      a = static_cast<uint32_t>((a + sum) % kAdlerModulus);
    } else {
      chunk = size;
      for (size_t i = 0; i < chunk; ++i) {
        a += p[i];
        b += a;
      }
      p += chunk;
      a %= kAdlerModulus;
      b %= kAdlerModulus;
    }
    size -= chunk;
  }
  return (b << 16) | a;
}

// One block: its literal bytes and its runs, each a back-reference at
// distance 4.
class Block {
 public:
  void scan(const uint8_t* data, size_t from, size_t to) {
    uint32_t histogram[4][256] = {};
    literalLength_.fill(0);
    runCount_ = 0;
    const auto& lengths = LengthCodes();
    // Runs are looked for every four bytes only: one that starts in between
    // loses at most three bytes to literals.
    size_t i = from;
    while (i < to) {
      bool repeats = false;
      if (i >= kRunDistance && to - i >= kRunDistance) {
        uint32_t word, previous;
        std::memcpy(&word, data + i, sizeof word);
        std::memcpy(&previous, data + i - kRunDistance, sizeof word);
        repeats = word == previous;
      }
      size_t run = 0;
      if (repeats) {
        const size_t limit = std::min(kMaxRun, to - i);
        run = kRunDistance;
        while (run < limit && data[i + run] == data[i + run - kRunDistance]) ++run;
      }
      if (run >= kShortestRun) {
        runs_[runCount_++] = {static_cast<uint32_t>(i - from), static_cast<uint16_t>(run)};
        ++literalLength_[lengths[run].symbol];
        i += run;
      } else if (to - i >= 4) {
        for (int k = 0; k < 4; ++k) ++histogram[k][data[i + k]];
        i += 4;
      } else {
        ++histogram[0][data[i++]];
      }
    }
    for (int s = 0; s < 256; ++s)
      literalLength_[s] = histogram[0][s] + histogram[1][s] + histogram[2][s] + histogram[3][s];
    literalLength_[kEndOfBlock] = 1;
  }

  // Writes the block with its own codes, or stored when that is shorter.
  void write(const uint8_t* data, size_t from, size_t to, bool last, BitWriter* out) {
    buildCodes();
    const auto& lengths = LengthCodes();
    uint64_t dynamicBits = headerBits_;
    for (int s = 0; s < kLiteralLengthSymbols; ++s)
      dynamicBits += uint64_t{literalLength_[s]} * lengthOf_[s];
    for (int s = 257; s < kLiteralLengthSymbols; ++s)
      dynamicBits += uint64_t{literalLength_[s]} * kLengthExtraBits[s - 257];
    dynamicBits += uint64_t{runCount_} * lengthOf_[kLiteralLengthSymbols + kRunDistanceSymbol];
    const uint64_t storedBits = 3 + 7 + 32 + 8 * uint64_t{to - from};
    if (storedBits <= dynamicBits) {
      out->put(last ? 1 : 0, 3);
      out->align();
      const uint32_t size = static_cast<uint32_t>(to - from);
      out->put(size | (~size << 16), 32);
      out->bytes(data + from, to - from);
      return;
    }
    out->put(last ? 1 : 0, 1);
    out->put(2, 2);
    writeHeader(out);
    const uint16_t* code = code_.data();
    const uint8_t* bits = lengthOf_.data();
    const uint16_t runCode = code[kLiteralLengthSymbols + kRunDistanceSymbol];
    const int runBits = bits[kLiteralLengthSymbols + kRunDistanceSymbol];
    size_t i = from;
    for (size_t r = 0; r <= runCount_; ++r) {
      const size_t end = r < runCount_ ? from + runs_[r].start : to;
      // Literals three at a time: at most 45 bits between two stores.
      for (; end - i >= 3; i += 3) {
        out->add(code[data[i]], bits[data[i]]);
        out->add(code[data[i + 1]], bits[data[i + 1]]);
        out->put(code[data[i + 2]], bits[data[i + 2]]);
      }
      for (; i < end; ++i) out->put(code[data[i]], bits[data[i]]);
      if (r == runCount_) break;
      const LengthCode& c = lengths[runs_[r].length];
      out->add(code[c.symbol], bits[c.symbol]);
      out->add(c.extra, c.extraBits);
      out->put(runCode, runBits);
      i += runs_[r].length;
    }
    out->put(code[kEndOfBlock], bits[kEndOfBlock]);
  }

 private:
  void buildCodes() {
    // A code of one symbol is not complete: a second symbol gets a length too.
    uint32_t frequency[kLiteralLengthSymbols + kDistanceSymbols] = {};
    std::copy(literalLength_.begin(), literalLength_.end(), frequency);
    if (std::count_if(frequency, frequency + 256, [](uint32_t f) { return f > 0; }) == 0)
      frequency[0] = 1;
    uint32_t* distance = frequency + kLiteralLengthSymbols;
    distance[0] = 1;
    distance[kRunDistanceSymbol] = static_cast<uint32_t>(runCount_) + 1;
    CodeLengths(frequency, kLiteralLengthSymbols, kMaxBits, lengthOf_.data());
    CodeLengths(distance, kDistanceSymbols, kMaxBits, lengthOf_.data() + kLiteralLengthSymbols);
    Codes(lengthOf_.data(), kLiteralLengthSymbols, code_.data());
    Codes(lengthOf_.data() + kLiteralLengthSymbols, kDistanceSymbols,
          code_.data() + kLiteralLengthSymbols);

    // The lengths of both codes, run-length coded with symbols 16 to 18.
    literalLengths_ = kLiteralLengthSymbols;
    while (literalLengths_ > 257 && lengthOf_[literalLengths_ - 1] == 0) --literalLengths_;
    distances_ = kDistanceSymbols;
    while (distances_ > 1 && lengthOf_[kLiteralLengthSymbols + distances_ - 1] == 0) --distances_;
    uint8_t all[kLiteralLengthSymbols + kDistanceSymbols];
    std::copy_n(lengthOf_.data(), literalLengths_, all);
    std::copy_n(lengthOf_.data() + kLiteralLengthSymbols, distances_, all + literalLengths_);
    const int total = literalLengths_ + distances_;
    lengthTokens_.clear();
    uint32_t lengthFrequency[kCodeLengthSymbols] = {};
    auto emit = [&](int symbol, int extra) {
      lengthTokens_.push_back(static_cast<uint16_t>(symbol | extra << 5));
      ++lengthFrequency[symbol];
    };
    for (int i = 0; i < total;) {
      const uint8_t value = all[i];
      int run = 1;
      while (i + run < total && all[i + run] == value) ++run;
      i += run;
      if (value == 0) {
        for (; run >= 11; run -= std::min(run, 138)) emit(18, std::min(run, 138) - 11);
        if (run >= 3) {
          emit(17, run - 3);
          run = 0;
        }
      } else {
        emit(value, 0);
        --run;
        for (; run >= 3; run -= std::min(run, 6)) emit(16, std::min(run, 6) - 3);
      }
      for (; run > 0; --run) emit(value, 0);
    }
    if (std::count_if(lengthFrequency, lengthFrequency + kCodeLengthSymbols,
                      [](uint32_t f) { return f > 0; }) == 1)
      ++lengthFrequency[lengthTokens_[0] & 31 ? 0 : 1];
    CodeLengths(lengthFrequency, kCodeLengthSymbols, kMaxCodeLengthBits, codeLengthBits_.data());
    Codes(codeLengthBits_.data(), kCodeLengthSymbols, codeLengthCode_.data());
    codeLengths_ = kCodeLengthSymbols;
    while (codeLengths_ > 4 && codeLengthBits_[kCodeLengthOrder[codeLengths_ - 1]] == 0)
      --codeLengths_;
    headerBits_ = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(codeLengths_);
    for (uint16_t t : lengthTokens_) headerBits_ += codeLengthBits_[t & 31] + ExtraBits(t & 31);
  }

  static int ExtraBits(int codeLengthSymbol) {
    return codeLengthSymbol == 16 ? 2 : codeLengthSymbol == 17 ? 3 : codeLengthSymbol == 18 ? 7 : 0;
  }

  void writeHeader(BitWriter* out) const {
    out->put(static_cast<uint32_t>(literalLengths_ - 257), 5);
    out->put(static_cast<uint32_t>(distances_ - 1), 5);
    out->put(static_cast<uint32_t>(codeLengths_ - 4), 4);
    for (int k = 0; k < codeLengths_; ++k) out->put(codeLengthBits_[kCodeLengthOrder[k]], 3);
    for (uint16_t t : lengthTokens_) {
      const int symbol = t & 31;
      out->put(codeLengthCode_[symbol], codeLengthBits_[symbol]);
      out->put(t >> 5, ExtraBits(symbol));
    }
  }

  struct Run {
    uint32_t start;  // from the block's first byte
    uint16_t length;
  };
  std::array<Run, kBlock / kShortestRun> runs_;
  size_t runCount_ = 0;
  std::array<uint32_t, kLiteralLengthSymbols> literalLength_{};
  // Literal/length codes, then distance codes.
  std::array<uint8_t, kLiteralLengthSymbols + kDistanceSymbols> lengthOf_{};
  std::array<uint16_t, kLiteralLengthSymbols + kDistanceSymbols> code_{};
  int literalLengths_ = 0, distances_ = 0, codeLengths_ = 0;
  std::vector<uint16_t> lengthTokens_;  // code-length symbol, extra bits above bit 5
  std::array<uint8_t, kCodeLengthSymbols> codeLengthBits_{};
  std::array<uint16_t, kCodeLengthSymbols> codeLengthCode_{};
  uint64_t headerBits_ = 0;
};

}  // namespace

size_t TileDeflateBound(size_t size) {
  const size_t blocks = std::max<size_t>(1, (size + kBlock - 1) / kBlock);
  // zlib header and check, each block stored with its five-byte header, and
  // the room the bit writer's word stores need.
  return sizeof kZlibHeader + 4 + size + 5 * blocks + 8;
}

size_t TileDeflate(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
  if (capacity < TileDeflateBound(size)) return 0;
  thread_local Block block;
  std::memcpy(out, kZlibHeader, sizeof kZlibHeader);
  BitWriter bits(out + sizeof kZlibHeader);
  size_t from = 0;
  do {
    const size_t to = std::min(size, from + kBlock);
    block.scan(in, from, to);
    block.write(in, from, to, to == size, &bits);
    from = to;
  } while (from < size);
  bits.align();
  const uint32_t check = Adler32(in, size);
  const uint8_t tail[4] = {static_cast<uint8_t>(check >> 24), static_cast<uint8_t>(check >> 16),
                           static_cast<uint8_t>(check >> 8), static_cast<uint8_t>(check)};
  bits.bytes(tail, 4);
  return bits.size(out);
}
