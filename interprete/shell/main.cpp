#include <cstdio>

#include "platform/cpu_features.h"
#include "platform/message_box.h"

int main(int argc, char** argv) {
  if (!CpuHasSse()) FatalError("your cpu doesn't support SSE");
  return 0;
}
