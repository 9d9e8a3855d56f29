// Paths an output file must never replace, made in a test folder, and what a
// folder holds on disk, to compare before and after a run. The device is a
// node made here (the numbers of /dev/full), never one of the system's own.
#pragma once
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace outputs {

namespace fs = std::filesystem;

// What `p` is: "file: CONTENT", "named pipe", "device 1,7", "link to TARGET",
// "folder 0555", "none".
inline std::string OnDisk(const fs::path& p) {
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(p).string();
  if (S_ISFIFO(st.st_mode)) return "named pipe";
  if (S_ISCHR(st.st_mode))
    return "device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
  if (S_ISDIR(st.st_mode)) {
    std::ostringstream mode;
    mode << std::oct << (st.st_mode & 07777);
    return "folder " + mode.str();
  }
  std::ifstream in(p, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return "file: " + bytes.str().substr(0, 256) + " (" + std::to_string(st.st_size) + " bytes)";
}

// Everything in `dir` and its folders (links not followed), by name.
inline std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    all[fs::relative(it->path(), dir).string()] = OnDisk(it->path());
  return all;
}

struct Target {
  std::string name;
  fs::path path;
  std::string reason;  // what the program says of it
};

// The places in `dir` an output must refuse: for a file, a device, a named
// pipe, links to a file and to a device, a folder, a name in a read-only
// folder and in a missing one; for an output folder the same with a regular
// file in the folder's place. The device is left out where mknod is not
// allowed.
inline std::vector<Target> Refused(const fs::path& dir, bool folderOutput) {
  std::ofstream(dir / "file") << "a file of its own\n";
  const bool device = mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  mkfifo((dir / "fifo").c_str(), 0644);
  fs::create_symlink(dir / "file", dir / "link-to-file");
  if (device) fs::create_symlink(dir / "full", dir / "link-to-device");
  fs::create_directory(dir / "folder");
  fs::create_directory(dir / "read-only");
  fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::vector<Target> t = {
      {"fifo", dir / "fifo", "it is a named pipe"},
      {"link to a file", dir / "link-to-file", "it is a symbolic link"},
      {"read-only folder", dir / "read-only" / "out", "the folder " + (dir / "read-only").string() + " is read-only"},
      {"missing folder", dir / "missing" / "out", "the folder " + (dir / "missing").string() + " does not exist"},
  };
  if (device) {
    t.push_back({"device", dir / "full", "it is a device"});
    t.push_back({"link to a device", dir / "link-to-device", "it is a symbolic link"});
  }
  if (folderOutput)
    t.push_back({"regular file", dir / "file", "it is a file, not a folder"});
  else
    t.push_back({"folder", dir / "folder", "it is a folder"});
  return t;
}

}  // namespace outputs
