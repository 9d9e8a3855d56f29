/*
 * Reads input files whole into memory and tests whether an output path can be written, with the
 * reason for a failure in `why`. ReadWholeFile opens first and checks the open descriptor, so the
 * checks and the read concern the same file. CheckOutputFile leaves an existing target alone and
 * tries out a temporary file beside it.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& why, uint64_t limit) {
  out.clear();
  // Non-blocking open: a named pipe without a writer must not hang the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    // ENOTDIR means that a part of the path before the last is not a folder, so the file counts as
    // missing too.
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kUnreadable;
  }
  struct stat st {};
  ReadResult result = ReadResult::kOk;
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    result = ReadResult::kUnreadable;
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a folder";
    result = ReadResult::kUnreadable;
  } else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    why = "not a regular file";
    result = ReadResult::kUnreadable;
  } else if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit) {
    why = "larger than " + std::to_string(limit) + " bytes";
    result = ReadResult::kTooLarge;
  }
  if (result == ReadResult::kOk) {
    // Back to blocking, so that a read waits for a pipe's writer; otherwise it could fail with
    // EAGAIN and count as unreadable.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[1 << 16];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        result = ReadResult::kUnreadable;
        break;
      }
      if (n == 0) break;
      // Needed besides the size check above, since a pipe has no size to check and a regular file
      // can grow meanwhile. Exactly `limit` bytes still pass.
      if (out.size() + static_cast<size_t>(n) > limit) {
        why = "larger than " + std::to_string(limit) + " bytes";
        result = ReadResult::kTooLarge;
        break;
      }
      out.insert(out.end(), buf, buf + n);
    }
  }
  close(fd);
  // Callers get the whole file or nothing, never the part read before a failure.
  if (result != ReadResult::kOk) out.clear();
  return result;
}

bool CheckOutputFile(const std::string& path, std::string& why) {
  struct stat st {};
  if (path.empty()) {
    why = "no file name";
    return false;
  }
  // A failing stat is no error here: the target usually does not exist yet, and a bad folder shows
  // when the temporary file is created.
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = "it is a folder";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      why = "not a regular file (the output is written whole and then renamed into place)";
      return false;
    }
  }
  const std::string temp = path + ".part";
  // O_EXCL makes the open fail if the name is taken, even by a symbolic link, so no existing file
  // is opened.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // A plain file there is a leftover of an earlier run that did not finish: ours to replace.
  if (fd < 0 && errno == EEXIST && lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(temp.c_str()) == 0)
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(temp.c_str());
  return true;
}

}  // namespace platform
