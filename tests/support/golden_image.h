// Pictures compared with checked-in golden PNGs: per channel at most 2/255
// apart on all but 0.5 % of the pixels.  On a failure the picture and a
// diff image (white where a pixel is over) are written to the working
// directory.  TOLVENA_WRITE_GOLDEN=1 writes the golden picture anew instead
// (to be looked at before it is committed).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace golden {

// The golden file `name`.png beside the test source `sourceFile`
// (its "golden" directory).
std::string GoldenPath(const char* sourceFile, const char* name);

// RGB rows of `width` x `height`.  Adds a GoogleTest failure when the
// picture is not close enough (or the golden one is missing); returns
// whether the golden picture was written instead of compared.
bool CompareWithGolden(const std::string& goldenPath, const std::vector<uint8_t>& rgb,
                       int width, int height);

}  // namespace golden
