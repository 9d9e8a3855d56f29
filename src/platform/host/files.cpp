/*
 * Reads whole input files, checks output paths ahead of a run and writes outputs through a ".part"
 * file beside the target. CheckOutputs tries each path with CheckOutputFile or CheckOutputFolder,
 * then compares its Place with the inputs and the earlier outputs. Writing runs from
 * CreateTemporary through the writes and the close to CommitTemporary, whose rename makes the
 * result visible under its real name. The functions fill `why` when they fail and leave it alone
 * otherwise.
 */
#include "platform/host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& why, uint64_t limit) {
  // Emptied here and again on failure, so a caller never gets old or partial data.
  out.clear();
  // Non-blocking open: a named pipe without a writer must not hang the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    // ENOTDIR means that something on the way is not a folder, so the file can't exist and counts
    // as missing.
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kUnreadable;
  }
  struct stat st {};
  ReadResult result = ReadResult::kOk;
  // Asks the open descriptor, not the path, so the answer holds for the file being read even if
  // the name changes meanwhile.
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
    // Blocking again, so that reading a pipe waits for its writer instead of failing with EAGAIN.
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
      // Pipes have no size to check beforehand and a regular file can grow after fstat, so the
      // limit is tested again before each append. Exactly `limit` bytes still pass.
      if (out.size() + static_cast<size_t>(n) > limit) {
        why = "larger than " + std::to_string(limit) + " bytes";
        result = ReadResult::kTooLarge;
        break;
      }
      out.insert(out.end(), buf, buf + n);
    }
  }
  close(fd);
  if (result != ReadResult::kOk) out.clear();
  return result;
}

namespace {

// What an existing path is, when it is no regular file an output may replace.
std::string Kind(const struct stat& st) {
  // Needs a struct filled by lstat, because stat follows the link and would describe its target.
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
  if (S_ISFIFO(st.st_mode)) return "it is a named pipe";
  if (S_ISSOCK(st.st_mode)) return "it is a socket";
  return "it is not a regular file";
}

// The root "/" stays as it is, while "out//" becomes "out".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "a.wav" gives ".", "/a.wav" gives "/" and "dir/a.wav" gives "dir".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder that takes new files. Root may write into a folder without write
// permission; one made read-only is refused all the same.
bool TakesNewFiles(const std::string& folder, const struct stat& st, std::string& why) {
  if ((st.st_mode & 0222) == 0) {
    why = "the folder " + folder + " is read-only";
    return false;
  }
  // Also catches what the mode bits don't show, such as a file system mounted read-only.
  if (access(folder.c_str(), W_OK) != 0) {
    why = "the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The folder a new output name lies in.
bool CheckFolderOf(const std::string& path, std::string& why) {
  const std::string folder = FolderOf(path);
  struct stat st {};
  // Follows links, so the containing folder may be reached through one, although the output itself
  // may not be a link.
  if (stat(folder.c_str(), &st) != 0) {
    why = errno == ENOENT || errno == ENOTDIR ? "the folder " + folder + " does not exist"
                                              : "the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = folder + " is not a folder";
    return false;
  }
  return TakesNewFiles(folder, st, why);
}

// Where a path leads: the file itself where it exists, else its resolved
// folder and name.
struct Place {
  // device and inode mean something only when exists is true. where stays empty if the folder
  // can't be resolved.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string where;
};

// stat follows links, so a link and its target give the same device and inode.
Place Locate(const std::string& path) {
  Place p;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    p.exists = true;
    p.device = st.st_dev;
    p.inode = st.st_ino;
  }
  const std::string trimmed = WithoutTrailingSlashes(path);
  if (char* folder = realpath(FolderOf(trimmed).c_str(), nullptr)) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is taken as the name.
    p.where = std::string(folder) + "/" + trimmed.substr(trimmed.find_last_of('/') + 1);
    std::free(folder);
  }
  return p;
}

// Existing files match by identity, so two hard links to one file count as the same. New names
// match by resolved folder and name, and two unresolved ones never match.
bool Same(const Place& a, const Place& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return !a.where.empty() && a.where == b.where;
}

}  // namespace

bool CheckOutputFile(const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "no file name";
    return false;
  }
  if (path.back() == '/') {
    why = "it names a folder";
    return false;
  }
  struct stat st {};
  // A missing path passes on to CheckFolderOf, which tells a new name in a good folder from one
  // whose folder is absent.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      why = Kind(st);
      return false;
    }
  } else if (errno != ENOENT && errno != ENOTDIR) {
    why = std::strerror(errno);
    return false;
  }
  if (!CheckFolderOf(path, why)) return false;
  // Makes the real temporary as a trial. This also deletes a regular ".part" file left over at
  // that path.
  const int fd = CreateTemporary(path, why);
  if (fd < 0) return false;
  close(fd);
  unlink((path + ".part").c_str());
  return true;
}

bool CheckOutputFolder(const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "no folder name";
    return false;
  }
  // With a trailing slash lstat would follow a link to its folder, and the link would go
  // unnoticed.
  const std::string folder = WithoutTrailingSlashes(path);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      why = std::strerror(errno);
      return false;
    }
    return CheckFolderOf(folder, why);  // made when the run starts
  }
  if (!S_ISDIR(st.st_mode)) {
    why = S_ISREG(st.st_mode) ? "it is a file, not a folder" : Kind(st);
    return false;
  }
  if (!TakesNewFiles(folder, st, why)) return false;
  // The process id keeps the probes of programs running at once apart, and O_EXCL refuses to open
  // a file that is already there.
  const std::string probe = folder + "/.probe-" + std::to_string(getpid());
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

int CheckOutputs(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs, std::string& why) {
  std::vector<Place> placed;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const RunFile& out = outputs[i];
    if (!(out.folder ? CheckOutputFolder(out.path, why) : CheckOutputFile(out.path, why)))
      return static_cast<int>(i);
    // Each turn that goes on adds one entry, so placed[j] belongs to outputs[j].
    placed.push_back(Locate(out.path));
    for (const RunFile& in : inputs) {
      if (!in.path.empty() && Same(placed.back(), Locate(in.path))) {
        why = "it is also an input of this run (" + in.label + ")";
        return static_cast<int>(i);
      }
    }
    // Looking back at earlier outputs covers each pair once and reports the later of the two.
    for (size_t j = 0; j < i; ++j) {
      if (Same(placed.back(), placed[j])) {
        why = "it is also the output of " + outputs[j].label;
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

int CreateTemporary(const std::string& path, std::string& why) {
  const std::string temp = path + ".part";
  // O_EXCL and O_NOFOLLOW make sure the descriptor is a new file and not something already at that
  // name. The second attempt keeps them, so it fails if the name is taken again after the unlink.
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;  // the WAV is read back
  int fd = open(temp.c_str(), kFlags, 0644);
  struct stat st {};
  // A regular file there is a leftover of an earlier run that did not finish: ours to replace.
  if (fd < 0 && errno == EEXIST && lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(temp.c_str()) == 0)
    fd = open(temp.c_str(), kFlags, 0644);
  if (fd < 0) why = "cannot make its temporary " + temp + ": " + std::strerror(errno);
  return fd;
}

bool CommitTemporary(const std::string& path, std::string& why) {
  const std::string temp = path + ".part";
  struct stat st {};
  bool ok = true;
  // Looked at again because the path may have changed since CheckOutputFile, and rename would
  // replace a link or a pipe without complaint.
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = Kind(st);
    ok = false;
  } else if (std::rename(temp.c_str(), path.c_str()) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t bytes, std::string& why) {
  const int fd = CreateTemporary(path, why);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  bool ok = true;
  // write may take fewer bytes than asked, so the rest is offered again. With 0 bytes the loop is
  // skipped and an empty file is committed.
  while (ok && bytes > 0) {
    const ssize_t n = write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) p += n, bytes -= static_cast<size_t>(n);
  }
  if (!ok) why = std::strerror(errno ? errno : EIO);
  // close can report a write error that came late, so it must succeed before the rename. An
  // earlier error keeps its own reason.
  if (close(fd) != 0 && ok) ok = false, why = std::strerror(errno);
  if (!ok) {
    unlink((path + ".part").c_str());
    return false;
  }
  return CommitTemporary(path, why);
}

}  // namespace platform
