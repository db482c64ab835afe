// Spool file of compressed tiles.
#include "geocode/tile_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/run_outputs.h"

bool WriteAllAt(int fd, const void* data, size_t size, uint64_t at) {
  const char* from = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, from + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero-byte pwrite sets no errno, so ENOSPC is stored to give the caller a code.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

TileSpool::~TileSpool() {
  remove();
}

bool TileSpool::create(const std::string& name) {
  // A spool already open here is closed and unlinked first, so create can be called again.
  remove();
  VlrRunOutputBegun(name.c_str());
  fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // errno is saved because VlrRunOutputRemoved might overwrite it before the caller checks it.
    const int error = errno;
    VlrRunOutputRemoved(name.c_str());
    errno = error;
    return false;
  }
  name_ = name;
  end_ = 0;
  return true;
}

bool TileSpool::append(const void* data, size_t size, uint64_t* at) {
  if (fd_ < 0) return false;
  {
    // Only the place is taken under the lock; the writes go on in parallel.
    std::lock_guard<std::mutex> hold(lock_);
    *at = end_;
    // Reserving the range before writing gives concurrent appends disjoint offsets; a failed write
    // still leaves end_ advanced past its hole.
    end_ += size;
  }
  return WriteAllAt(fd_, data, size, *at);
}

bool TileSpool::read(uint64_t at, size_t size, void* to) const {
  char* into = static_cast<char*>(to);
  for (size_t done = 0; done < size;) {
    const ssize_t n = pread(fd_, into + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    // Reading past the end (pread returns 0) also fails here.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void TileSpool::remove() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // Clearing the name makes a second remove, such as the destructor's, do nothing.
  if (!name_.empty()) {
    unlink(name_.c_str());
    VlrRunOutputRemoved(name_.c_str());
    name_.clear();
  }
}
