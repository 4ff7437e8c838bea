/*
 * Writes all 65,536 halfwords to a file, disassembles it with sh4-linux-gnu-objdump through a pipe
 * and keeps each instruction's text by opcode. DecodeCpu gives the tests the processor to compare
 * with, and ToolAvailable a check that a tool runs.
 */
#include "support/sh4_objdump.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "sh4/sh4.h"

CSh4* DecodeCpu() {
  // Built on first use and never freed, so every test of the program shares one processor.
  static CSh4* cpu = [] {
    CSh4* c = new CSh4();
    c->Init();
    return c;
  }();
  return cpu;
}

bool ToolAvailable(const char* tool) {
  std::string cmd = std::string(tool) + " --version >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

bool DisassembleAllOpcodes(uint32_t vma, std::vector<std::string>* texts, std::string* error) {
  std::string dirTemplate = testing::TempDir() + "sh4_decode_XXXXXX";
  std::vector<char> dir(dirTemplate.begin(), dirTemplate.end());
  dir.push_back('\0');
  if (!mkdtemp(dir.data())) {
    *error = "mkdtemp failed";
    return false;
  }
  std::string path = std::string(dir.data()) + "/all_opcodes.bin";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot create " + path;
    rmdir(dir.data());
    return false;
  }
  for (uint32_t op = 0; op < 0x10000; ++op) {
    // Little-endian: op 0xE44C is written as 4C E4 at offset 2 * 0xE44C = 0x1C898.
    uint8_t bytes[2] = {static_cast<uint8_t>(op), static_cast<uint8_t>(op >> 8)};
    fwrite(bytes, 1, 2, f);
  }
  fclose(f);

  char vmaText[16];
  snprintf(vmaText, sizeof vmaText, "0x%x", vma);
  // -z: a run of zero halfwords is listed, not folded into "...".
  std::string cmd = std::string("sh4-linux-gnu-objdump -D -z -b binary -m sh4 -EL --adjust-vma=") +
                    vmaText + " '" + path + "' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  texts->assign(0x10000, std::string());
  std::vector<bool> seen(0x10000, false);
  int lines = 0;
  if (pipe) {
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
      // "   1c898:\t4c e4       \tmov\t#76,r4"
      char* colon = strchr(line, ':');
      // Only instruction lines have a tab right after the colon; headers and error text are
      // skipped here.
      if (!colon || colon[1] != '\t') continue;
      char* end;
      uint32_t offset = static_cast<uint32_t>(strtoul(line, &end, 16)) - vma;
      if (end != colon || offset >= 0x20000 || (offset & 1)) continue;
      char* text = strchr(colon + 2, '\t');
      if (!text) continue;
      unsigned lo, hi;
      if (sscanf(colon + 2, "%2x %2x", &lo, &hi) != 2) continue;
      uint32_t op = offset / 2;
      // The listed bytes must be the halfword at that offset, so a line out of step with the file
      // is ignored; addresses below vma wrap and fail the range check above.
      if ((lo | hi << 8) != op) continue;
      std::string t(text + 1);
      size_t bang = t.find("\t!");
      if (bang != std::string::npos) t.erase(bang);
      while (!t.empty() && isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
      (*texts)[op] = t;
      // Only distinct opcodes are counted, so all 65,536 must appear for success.
      if (!seen[op]) ++lines;
      seen[op] = true;
    }
    pclose(pipe);
  }
  // The file and directory are removed before either result is returned.
  unlink(path.c_str());
  rmdir(dir.data());
  if (lines != 0x10000) {
    *error = "objdump listed " + std::to_string(lines) + " of 65536 halfwords";
    return false;
  }
  return true;
}
