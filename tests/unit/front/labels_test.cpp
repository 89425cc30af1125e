// The label scan before the front-end passes: the first number above every hand-written label.
#include <gtest/gtest.h>

#include "front/front.h"

namespace {

struct LabelCase {
  const char* source;
  int32_t expected;
};

const LabelCase kLabelCases[] = {
    {"", 0},
    {"x = 1 ;", 0},
    {"$L0000000f :: x = 1 ;", 0x10},
    {"$L0000000f::", 0x10},
    {"$L7 :: $L2 :: $L1a ::", 0x1b},
    {"$L0000001A ::", 0x1b},
    {"// $L00000050 ::\n/* $L00000060 :: */ $L3 ::", 4},  // comments do not count
    {"goto $L00000009 ; if ( a ) goto $L00000009 ;", 0},  // uses are no definitions
    {"$Lzz :: $L :: done ::", 0},                        // no hexadecimal number
    {"$L5 x ::", 0},
    {"L5 :: $M5 ::", 0},
    {"$Lffffffff ::", 0},  // -1 as a signed number is not above the start
};

TEST(Labels, Scan) {
  for (const LabelCase& c : kLabelCases) {
    EXPECT_EQ(scanLabels(c.source), c.expected) << "source: [" << c.source << "]";
  }
}

}  // namespace
