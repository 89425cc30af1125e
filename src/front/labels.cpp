// The label scan that runs before the front-end passes: generated labels are numbered above
// every label the source defines by hand.
#include <cstdio>

#include "front/front.h"

// The first label number above every "$L<hex> ::" label of the source (0 when it has none), so
// that generated labels never meet hand-written ones. Comments do not count: the tokenizer
// skips them.
int32_t scanLabels(const char* source) {
  int32_t largest = -1;
  const char* prev = nullptr;
  int prevLen = 0;
  int len;
  for (const char* p = nextToken(source, &len); len > 0; p = nextToken(p + len, &len)) {
    if (prev && tokenIs(p, len, "::") && prevLen >= 2 && prev[0] == '$' && prev[1] == 'L') {
      unsigned int value;
      if (sscanf(prev + 2, "%x", &value) == 1 && static_cast<int32_t>(value) > largest) {
        largest = static_cast<int32_t>(value);
      }
    }
    prev = p;
    prevLen = len;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(largest) + 1);
}
