// A whole file as text, the bytes as they are (binary mode); empty when it
// cannot be read.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
