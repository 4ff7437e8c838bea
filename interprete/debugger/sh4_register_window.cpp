/*
 * Draws every SH-4 register as text cells and compares each with the copy Snapshot takes, red
 * where it differs and cyan where it does not. Snapshot runs at Create and, in the debugger,
 * before each single step, so red marks what the last step changed. Rows 0-15 hold R0-R15, with
 * the system registers and flag letters beside them and the other bank below. The floating-point
 * block starts at row 18: eight doubles when FPSCR.PR is set, otherwise the FR and XF singles.
 */
#include "debugger/sh4_register_window.h"

#include <cstdio>
#include <cstring>

#include "debugger/sh4_disasm.h"

namespace {

uint32_t ValueColour(bool changed) { return changed ? kDebugRed : kDebugCyan; }

float FloatOf(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

int CSh4RegisterWindow::Create(CSh4* cpu, const char* caption, int x, int y, int width, int height) {
  CDebugWindow::Create(caption, x, y, width, height);
  cpu_ = cpu;
  Snapshot();
  return 0;
}

void CSh4RegisterWindow::Paint() {
  const TSh4State& now = *cpu_;
  const TSh4State& old = snapshot_;
  // SR with the current T, computed here: painting leaves the processor alone.
  const uint32_t sr = (now.sr & ~1u) | (now.t & 1u);
  // The snapshot's SR is built the same way, so a change of T alone turns SR red.
  const uint32_t oldSr = (old.sr & ~1u) | (old.t & 1u);
  char text[32];
  auto label = [&](int column, int row, const char* s) { DrawCell(column, row, s, kDebugCyan, 0); };
  // Eight hex digits, red when the value differs from the snapshot's.
  auto hex = [&](int column, int row, uint32_t value, uint32_t before) {
    snprintf(text, sizeof text, "%08X", value);
    DrawCell(column, row, text, ValueColour(value != before), 0);
  };

  for (int n = 0; n < 16; ++n) {
    snprintf(text, sizeof text, "R%d: ", n);
    label(0, n, text);
    hex(6, n, now.r[n], old.r[n]);
  }
  const struct {
    const char* name;
    uint32_t value, before;
  } system[] = {{"PR", now.pr, old.pr},          {"FPUL", now.fpul, old.fpul},
                {"MACL", now.macl, old.macl},    {"MACH", now.mach, old.mach},
                {"FPSCR", now.fpscr, old.fpscr}, {"SR", sr, oldSr},
                {"SPC", now.spc, old.spc},       {"GBR", now.gbr, old.gbr}};
  for (int row = 0; row < 8; ++row) {
    label(14, row, system[row].name);
    hex(20, row, system[row].value, system[row].before);
  }
  const struct {
    const char* name;
    int column;
    uint32_t value, before;
    int bit;
  } bits[] = {{"FR", 14, now.fpscr, old.fpscr, 21}, {"SZ", 16, now.fpscr, old.fpscr, 20},
              {"PR", 18, now.fpscr, old.fpscr, 19}, {"T", 20, sr, oldSr, 0},
              {"BL", 22, sr, oldSr, 28},            {"MD", 25, sr, oldSr, 30},
              {"RB", 28, sr, oldSr, 29}};
  for (const auto& b : bits) {
    // A set flag shows in upper case and a clear one in lower case ("FR" becomes "fr"); the colour
    // marks a change of the bit, not its state.
    const bool set = (b.value >> b.bit) & 1;
    char name[4];
    snprintf(name, sizeof name, "%s", b.name);
    if (!set)
      for (char* p = name; *p; ++p) *p = static_cast<char>(*p - 'A' + 'a');
    DrawCell(b.column, 8, name, ValueColour(set != (((b.before >> b.bit) & 1) != 0)), 0);
  }
  // IMASK is SR bits 4-7: an SR of 0x700000F0 shows 15.
  snprintf(text, sizeof text, "IMASK:%4d", (sr >> 4) & 15);
  DrawCell(14, 9, text, ValueColour(((sr ^ oldSr) >> 4 & 15) != 0), 0);
  // The other bank, R0-R7 in rows 10-17, beneath the flags and IMASK.
  for (int n = 0; n < 8; ++n) {
    snprintf(text, sizeof text, "R%d: ", n);
    label(15, 10 + n, text);
    hex(21, 10 + n, now.rBank[n], old.rBank[n]);
  }

  // The floating-point block starts below the other bank's rows so that the
  // two never share a line.
  constexpr int kFloatRow = 18;
  // FPSCR bit 19 is PR: set, the registers are shown as pairs.
  if ((now.fpscr >> 19) & 1) {
    for (int n = 0; n < 8; ++n) {
      // DRn takes FR(2n) as its upper and FR(2n+1) as its lower half.
      const double value = DoubleFromPair(now.fr[2 * n], now.fr[2 * n + 1]);
      const double before = DoubleFromPair(old.fr[2 * n], old.fr[2 * n + 1]);
      snprintf(text, sizeof text, "DR%d: ", n);
      label(0, kFloatRow + n, text);
      snprintf(text, sizeof text, "%10e", value);
      // Written as !(==) so that a NaN, which never equals itself, shows red.
      DrawCell(6, kFloatRow + n, text, ValueColour(!(value == before)), 0);
    }
    return;
  }
  const struct {
    const char* name;
    const uint32_t* now;
    const uint32_t* before;
    int row;
  } banks[] = {{"FR", now.fr, old.fr, kFloatRow}, {"XF", now.xf, old.xf, kFloatRow + 16}};
  for (const auto& bank : banks) {
    for (int n = 0; n < 16; ++n) {
      const float value = FloatOf(bank.now[n]);
      snprintf(text, sizeof text, "%s%d: ", bank.name, n);
      label(0, bank.row + n, text);
      snprintf(text, sizeof text, "%10f", static_cast<double>(value));
      // A NaN never equals itself: always red.
      DrawCell(6, bank.row + n, text, ValueColour(!(value == FloatOf(bank.before[n]))), 0);
    }
  }
}
