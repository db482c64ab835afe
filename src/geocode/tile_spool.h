// A temporary file that collects compressed tiles as they are made, on any
// thread, until the output file is written in its final order.  It lives
// beside the output, is recorded among the run's outputs while it exists,
// and is removed by the destructor.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// Writes all `size` bytes at offset `at` of the open file `fd`, going on
// after short writes.  False with errno set (ENOSPC when nothing more goes).
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t at);

class TileSpool {
 public:
  TileSpool() = default;
  ~TileSpool();
  TileSpool(const TileSpool&) = delete;
  TileSpool& operator=(const TileSpool&) = delete;

  // Creates (or replaces) the file `name`.  False with errno set.
  bool create(const std::string& name);
  // Appends `size` bytes and gives where they went.  Thread-safe.  False on
  // a write error (errno set).
  bool append(const void* data, size_t size, uint64_t* at);
  // Reads `size` bytes from `at`.  False on a read error.
  bool read(uint64_t at, size_t size, void* to) const;
  // Closes and removes the file.
  void remove();

 private:
  int fd_ = -1;
  std::string name_;
  std::mutex lock_;
  uint64_t end_ = 0;
};
