/*
 * Runs genisoimage and isoinfo as child processes and reads their standard output and exit status.
 * ListIso parses isoinfo's listing line by line, carrying the directory named by each heading into
 * the paths of the entries below it. The file helpers and PatternBytes supply the contents a test
 * writes into a tree and compares with what it extracts.
 */
#include "support/iso_tools.h"

#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

std::string RunForOutput(const std::vector<std::string>& argv, int* status) {
  // Stays -1 when the child could not be run or did not exit normally, so a caller that needs 0
  // fails in both cases.
  if (status) *status = -1;
  std::string out;
  int waitStatus = 0;
  if (!RunChildProcess(argv, &out, &waitStatus)) return "";
  if (status && WIFEXITED(waitStatus)) *status = WEXITSTATUS(waitStatus);
  return out;
}

bool BuildIsoImage(const std::string& tree, const std::string& iso,
                   const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"genisoimage", "-quiet"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-o", iso, tree});
  int status;
  RunForOutput(argv, &status);
  return status == 0;
}

// Lines such as
//   "Directory listing of /DATA/"
//   "----------   0    0    0     6 Dec 14 2026 [     30 00]  1ST_READ.BIN;1 "
std::vector<TIsoListing> ListIso(const std::string& iso) {
  std::vector<TIsoListing> entries;
  std::istringstream in(RunForOutput({"isoinfo", "-l", "-i", iso}));
  std::string line, dir;
  const std::string heading = "Directory listing of ";
  while (std::getline(in, line)) {
    if (line.compare(0, heading.size(), heading) == 0) {
      dir = line.substr(heading.size());
      continue;
    }
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || line.size() < 10) continue;
    TIsoListing e;
    e.directory = line[0] == 'd';
    unsigned extent = 0, flags = 0;
    // "[     30 00]" gives extent 30 and flags 0; the format skips the leading blanks, and a line
    // without both numbers is skipped.
    if (sscanf(line.c_str() + open + 1, "%u %x", &extent, &flags) != 2) continue;
    e.extent = extent;
    e.flags = flags;
    // The size is the last number before the date, which starts with a month.
    std::istringstream fields(line.substr(10, open - 10));
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // After the ten-character mode column come three numbers, the size and three date words, so
    // the sample line gives seven words with the size "6" fourth.
    if (words.size() < 7) continue;
    e.size = static_cast<uint32_t>(std::stoul(words[3]));
    std::string name = line.substr(close + 1);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name == "." || name == "..") continue;
    e.path = dir + name;
    entries.push_back(e);
  }
  return entries;
}

TIsoBytes ExtractIsoFile(const std::string& iso, const std::string& path) {
  const std::string out = RunForOutput({"isoinfo", "-i", iso, "-x", path});
  return TIsoBytes(out.begin(), out.end());
}

bool WriteBytes(const std::string& path, const TIsoBytes& bytes) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A failure here is left in ec; fopen then fails and the result is false.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

TIsoBytes ReadBytes(const std::string& path) {
  TIsoBytes out;
  FILE* f = fopen(path.c_str(), "rb");
  // A missing or unreadable file reads as empty, like an empty one.
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

TIsoBytes PatternBytes(size_t n, uint8_t seed) {
  TIsoBytes b(n);
  // Values lie in 1..251 and consecutive ones differ by 13 modulo 251; seed 0 gives 1, 14, 27, ...
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 13 + seed) % 251 + 1);
  return b;
}
