// The 34 actions applied to the two controllers' condition, and the axis
// byte against the single-precision formula.
#include <gtest/gtest.h>

#include <cstring>

#include "maple/input_actions.h"
#include "platform/fp_control.h"

namespace {

// Compares the whole object byte by byte, so every field must match, including the ones a test
// does not name.
bool Same(const TPadCondition& a, const TPadCondition& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Both ports start idle; ApplyInputRecord takes this array of two and picks the port from the
// action number.
struct TPads {
  TPadCondition p[2] = {kIdlePadCondition, kIdlePadCondition};
};

// What pressing action n (of player 1; player 2's are n + 17) does, written
// from the controller's layout rather than from the action table.
struct TPressCase {
  uint32_t number;
  const char* name;
  // The port's whole condition after the action is applied with 0x80, starting from idle.
  TPadCondition pressed;
};
// Buttons are active low: pressing clears one bit of the first field, e.g. B clears bit 1 (0xFFFD)
// and X bit 10 (0xFBFF). The second and third fields are the right and left triggers, then stick X
// and Y. For the axis rows, 128 + 163 = 291 is clamped to 255.
const TPressCase kPressCases[] = {
    {1, "B", {0xFFFD, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {2, "A", {0xFFFB, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {3, "START", {0xFFF7, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {4, "DPad UP", {0xFFEF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {5, "DPad DOWN", {0xFFDF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {6, "DPad LEFT", {0xFFBF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {7, "DPad RIGHT", {0xFF7F, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {8, "Y", {0xFDFF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {9, "X", {0xFBFF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
    {12, "R Trigger", {0xFFFF, 0xFF, 0, 0x80, 0x80, 0x80, 0x80}},
    {13, "L Trigger", {0xFFFF, 0, 0xFF, 0x80, 0x80, 0x80, 0x80}},
    {14, "JOYX Left", {0xFFFF, 0, 0, 0x00, 0x80, 0x80, 0x80}},
    {15, "JOYX Right", {0xFFFF, 0, 0, 0xFF, 0x80, 0x80, 0x80}},
    {16, "JOYY Up", {0xFFFF, 0, 0, 0x80, 0x00, 0x80, 0x80}},
    {17, "JOYY Down", {0xFFFF, 0, 0, 0x80, 0xFF, 0x80, 0x80}},
    // An axis action takes 0x80 as a position: 128 + 128 * 128 / 100.
    {10, "Analog X", {0xFFFF, 0, 0, 0xFF, 0x80, 0x80, 0x80}},
    {11, "Analog Y", {0xFFFF, 0, 0, 0x80, 0xFF, 0x80, 0x80}},
};

TEST(InputActions, EachActionOnEachPort) {
  for (int port = 0; port < 2; ++port) {
    for (const TPressCase& c : kPressCases) {
      // Player 2's actions repeat player 1's 17 at an offset of 17, so the table covers 1 to 34.
      const uint32_t n = c.number + 17 * port;
      SCOPED_TRACE(n);
      const TInputAction* a = FindInputAction(n);
      ASSERT_NE(a, nullptr);
      // A, B, START, X and Y get the "Button " prefix, e.g. n = 25 gives "P2 Button Y"; the others
      // keep their bare name.
      EXPECT_EQ(std::string(a->name), std::string(port ? "P2 " : "P1 ") +
                                          (c.number <= 3 || c.number == 8 || c.number == 9
                                               ? std::string("Button ") + c.name
                                               : c.name));
      TPads pads;
      ApplyInputRecord(pads.p, n, 0x80);
      EXPECT_TRUE(Same(pads.p[port], c.pressed));
      EXPECT_TRUE(Same(pads.p[1 - port], kIdlePadCondition)) << "the other port changed";
      // Value 0 must restore idle exactly; for an axis action that is AxisByte(0) = 0x80.
      ApplyInputRecord(pads.p, n, 0);
      EXPECT_TRUE(Same(pads.p[port], kIdlePadCondition));
    }
  }
}

TEST(InputActions, NumbersOutsideTheTableChangeNothing) {
  // 0 and 35 lie just outside 1 to 34; the others are far outside it.
  for (uint32_t n : {0u, 35u, 36u, 0x80000001u, 0xFFFFFFFFu}) {
    TPads pads;
    ApplyInputRecord(pads.p, n, 0x80);
    // Both a button value and an axis position are tried for each number.
    ApplyInputRecord(pads.p, n, 100);
    EXPECT_TRUE(Same(pads.p[0], kIdlePadCondition)) << n;
    EXPECT_TRUE(Same(pads.p[1], kIdlePadCondition)) << n;
  }
}

TEST(InputActions, OnlyTheNamedFieldsChangeAndTheLastEventWins) {
  TPads pads;
  // AxisByte(50) = 192 goes into stickX.
  ApplyInputRecord(pads.p, 10, 50);    // Analog X -> 192
  ApplyInputRecord(pads.p, 14, 0x80);  // JOYX Left pressed: 0
  EXPECT_EQ(pads.p[0].stickX, 0);
  // A JOYX release writes the centre 0x80, so the earlier analog 192 is lost.
  ApplyInputRecord(pads.p, 14, 0);     // released: 0x80, not the analog 192
  EXPECT_EQ(pads.p[0].stickX, 0x80);
  ApplyInputRecord(pads.p, 11, -50);
  ApplyInputRecord(pads.p, 2, 0x80);
  ApplyInputRecord(pads.p, 18, 0x80);  // P2 B
  ApplyInputRecord(pads.p, 12, 0x80);
  ApplyInputRecord(pads.p, 12, 0);
  ApplyInputRecord(pads.p, 13, 0x80);
  // A button record that is neither 0x80 nor 0 releases.
  ApplyInputRecord(pads.p, 3, 0x80);
  // START was pressed and then released by 0x7F, so of player 1's buttons only A stays pressed
  // (0xFFFB).
  ApplyInputRecord(pads.p, 3, 0x7F);
  // stickY 64 comes from Analog Y at -50; the right trigger is 0 after its release, and the left
  // trigger 0xFF from action 13.
  const TPadCondition p0 = {0xFFFB, 0, 0xFF, 0x80, 64, 0x80, 0x80};
  const TPadCondition p1 = {0xFFFD, 0, 0, 0x80, 0x80, 0x80, 0x80};
  EXPECT_TRUE(Same(pads.p[0], p0));
  EXPECT_TRUE(Same(pads.p[1], p1));
}

TEST(InputActions, AxisBytes) {
  const struct {
    int d;
    uint8_t byte;
  } cases[] = {{-100, 0}, {-50, 64}, {-1, 127}, {0, 128}, {1, 129}, {50, 192}, {99, 254}, {100, 255},
               {-101, 0}, {101, 255}, {-100000, 0}, {100000, 255}};
  for (const auto& c : cases) EXPECT_EQ(AxisByte(c.d), c.byte) << c.d;
}

// 128 - trunc(f * -128) with f = d * 0.01 in single precision, the host in
// round-to-nearest: the same byte for every position.
TEST(InputActions, AxisByteMatchesTheSinglePrecisionFormula) {
  // The byte depends on the host's rounding state, so both control words are saved here and
  // restored at the end.
  const uint32_t mxcsr = GetMxcsr();
  const uint16_t x87 = GetX87Control();
  SetMxcsr(kMxcsrRoundNearest);
  SetX87Control(0x027F);
  for (int d = -100; d <= 100; ++d) {
    // volatile makes each step round to a float, with no wider intermediate. d = -50: f = -0.5,
    // product 64, v = 64. d = 100: product -128, v = 256, clamped to 255.
    volatile float f = static_cast<float>(d) * 0.01f;
    volatile float product = f * -128.0f;
    int v = 128 - static_cast<int>(product);
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    EXPECT_EQ(AxisByte(d), v) << d;
  }
  SetMxcsr(mxcsr);
  SetX87Control(x87);
}

}  // namespace
