/*
 * A fixed ring of text lines with a write position (line, column) and a blinking cell. add writes
 * printable bytes at that position and moves on. It wraps into the next ring line and blanks it,
 * so the oldest text is overwritten. page counts pages back from the newest, and bottomline and
 * rowline map the rows on screen to ring lines modulo LINES.
 */
#include "termring.h"

#include <cstdio>
#include <cstring>

namespace {
// Text and background of each scheme, 0xRRGGBB.
const uint32_t SCHEMECOLOURS[TermRing::SCHEMES][2] = {
    {0xffc000, 0x000000}, {0x00ff60, 0x000000}, {0x000000, 0xd0d0d0}, {0x0000ff, 0x00ffff},
    {0x000000, 0xffc000}, {0x000000, 0x00ff60}, {0xd0d0d0, 0x000000}, {0x00ffff, 0x0000ff},
};
}  // namespace

TermRing::TermRing() {
  // Lines carry no terminator, so every unused cell must already hold a space.
  memset(ring, ' ', sizeof ring);
  memset(header, ' ', sizeof header);
  pagetitle();
  showcursor();
}

bool TermRing::add(const char* text, size_t n) {
  bool finished = false;
  // The cursor cell is blanked first so that character 127 never stays behind in the text once the
  // position moves.
  hidecursor();
  for (size_t i = 0; i < n && text[i]; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool newline = false;
    if (c >= 32) {
      ring[line][column++] = static_cast<char>(c);
    } else if (c == '\t') {
      column++;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      newline = true;
    }
    if (newline || column >= COLUMNS) {
      line = (line + 1) % LINES;
      column = 0;
      memset(ring[line], ' ', COLUMNS);
      finished = true;
    }
  }
  showcursor();
  return finished;
}

void TermRing::pagetitle() {
  char title[COLUMNS + 1];
  int k = snprintf(title, sizeof title, "[page %d/%d]", page, PAGES - 1);
  memcpy(header, title, static_cast<size_t>(k < COLUMNS ? k : COLUMNS));
}

bool TermRing::pageup() {
  if (page >= PAGES - 1) return false;
  page++;
  pagetitle();
  return true;
}

bool TermRing::pagedown() {
  if (page <= 0) return false;
  page--;
  pagetitle();
  return true;
}

int TermRing::bottomline() const { return ((line - PAGELINES * page) % LINES + LINES) % LINES; }

int TermRing::rowline(int row) const { return ((bottomline() - (PAGELINES - 1 - row)) % LINES + LINES) % LINES; }

// s & 7 keeps any scheme number inside the eight-row table.
uint32_t TermRing::textcolour(int s) { return SCHEMECOLOURS[s & 7][0]; }
uint32_t TermRing::backcolour(int s) { return SCHEMECOLOURS[s & 7][1]; }
