// A fresh directory under /tmp that is the working directory while the object
// lives; removed with everything in it afterwards.  The emulator reads and
// writes its image files ("dc_bios.bin", "dc_flash.bin", "vms.bin"), "IP.BIN",
// the log and "tolvena.cfg" in the working directory.
#pragma once
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class CScratchDir {
 public:
  explicit CScratchDir(const char* prefix = "tolvena") {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) old_ = buf;
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    if (mkdtemp(&tmpl[0])) path_ = tmpl;
    if (!path_.empty() && chdir(path_.c_str()) != 0) path_.clear();
  }
  ~CScratchDir() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) perror("chdir");
    if (path_.empty()) return;
    std::error_code ec;
    // A test may have made the directory read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  CScratchDir(const CScratchDir&) = delete;
  CScratchDir& operator=(const CScratchDir&) = delete;

  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string old_;
  std::string path_;
};
