// ISO 9660 images for tests, made and read by independent tools: genisoimage
// builds them from a directory tree the test writes, isoinfo lists and
// extracts them.  Images are built at test time and never committed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> TIsoBytes;

// Runs a program (no shell) and returns its standard output; `status`
// receives its exit status (-1 when it did not exit normally).
std::string RunForOutput(const std::vector<std::string>& argv, int* status = nullptr);

// genisoimage -quiet [options] -o <iso> <tree>: true when it succeeded.
bool BuildIsoImage(const std::string& tree, const std::string& iso,
                   const std::vector<std::string>& options = {});

// One entry of `isoinfo -l` (plain ISO 9660 names, version included).
struct TIsoListing {
  std::string path;  // "/DATA/F.TXT;1"
  bool directory;
  uint32_t extent;
  uint32_t size;
  uint32_t flags;  // the record's flags byte
};
// Every entry of every directory but "." and "..".
std::vector<TIsoListing> ListIso(const std::string& iso);
// isoinfo -x <path>: the file's bytes.
TIsoBytes ExtractIsoFile(const std::string& iso, const std::string& path);

// Whole-file helpers; a directory path of WriteBytes is created.
bool WriteBytes(const std::string& path, const TIsoBytes& bytes);
TIsoBytes ReadBytes(const std::string& path);
// Bytes that differ from their neighbours and from zero.
TIsoBytes PatternBytes(size_t n, uint8_t seed);
