/*
 * Compares an RGB picture with a golden PNG, or writes the golden file instead when
 * TOLVENA_WRITE_GOLDEN starts with '1'; GoldenPath finds that file beside the test source.
 */
#include "support/golden_image.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>

namespace golden {

std::string GoldenPath(const char* sourceFile, const char* name) {
  const std::string s(sourceFile);
  // For "tests/gl/x_test.cpp" and "sky" this gives "tests/gl/golden/sky.png".
  return s.substr(0, s.rfind('/')) + "/golden/" + name + ".png";
}

bool CompareWithGolden(const std::string& goldenPath, const std::vector<uint8_t>& rgb,
                       int width, int height) {
  const char* write = getenv("TOLVENA_WRITE_GOLDEN");
  if (write && *write == '1') {
    EXPECT_TRUE(stbi_write_png(goldenPath.c_str(), width, height, 3, rgb.data(), width * 3))
        << goldenPath;
    return true;
  }
  int gw = 0, gh = 0, gc = 0;
  // Asking for 3 channels makes a grey or RGBA golden file comparable byte for byte.
  uint8_t* expected = stbi_load(goldenPath.c_str(), &gw, &gh, &gc, 3);
  if (!expected) {
    ADD_FAILURE() << "no golden picture " << goldenPath;
    return false;
  }
  if (gw != width || gh != height) {
    stbi_image_free(expected);
    ADD_FAILURE() << goldenPath << " is " << gw << " x " << gh;
    return false;
  }
  std::vector<uint8_t> diff(rgb.size(), 0);
  int over = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    int d = 0;
    // A pixel is over when any one channel differs by more than 2.
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(rgb[i + c] - expected[i + c]));
    if (d > 2) {
      ++over;
      diff[i] = diff[i + 1] = diff[i + 2] = 255;
    }
  }
  stbi_image_free(expected);
  // 0.5 % of the pixels: 1536 of 640 × 480.
  const int allowed = width * height / 200;
  EXPECT_LE(over, allowed) << goldenPath << ": " << over << " pixels over 2/255";
  if (over > allowed) {
    const std::string base = goldenPath.substr(goldenPath.rfind('/') + 1);
    stbi_write_png(("actual_" + base).c_str(), width, height, 3, rgb.data(), width * 3);
    stbi_write_png(("diff_" + base).c_str(), width, height, 3, diff.data(), width * 3);
  }
  // Returns false whether or not the comparison passed; the result only tells writing apart from
  // comparing.
  return false;
}

}  // namespace golden
