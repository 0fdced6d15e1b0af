// TermRing: the text of the Windows terminal window, kept apart from the
// window so that it is plain data. A ring of 390 lines of 80 characters
// (no terminating zeros) of which a page of 39 is shown, ten pages of
// scroll-back, a header line, a cursor (character 127) and eight colour
// schemes.
#ifndef NYD_TERMRING_H
#define NYD_TERMRING_H

#include <cstddef>
#include <cstdint>

class TermRing {
 public:
  static constexpr int COLUMNS = 80;
  static constexpr int PAGELINES = 39;
  static constexpr int LINES = 390;
  static constexpr int PAGES = 10;
  static constexpr int SCHEMES = 8;
  static constexpr char CURSOR = 127;

  int scheme = 0;
  int page = 0;    // 0: the newest
  int column = 0;
  int line = 0;    // index into the ring
  char ring[LINES][COLUMNS];
  char header[COLUMNS];

  TermRing();

  // Adds text up to n bytes or its first zero; true when a line was
  // finished (the whole page must be redrawn).
  bool add(const char* text, size_t n);

  void hidecursor() { ring[line][column] = ' '; }
  void showcursor() { ring[line][column] = CURSOR; }

  // "[page %d/%d]" over the start of the header.
  void pagetitle();
  // One page further back or forward; false when already at the end.
  bool pageup();
  bool pagedown();
  void nextscheme() { scheme = (scheme + 1) % SCHEMES; }

  // The ring line shown on the bottom row of the page, and the one shown
  // on row r (0 the top row).
  int bottomline() const;
  int rowline(int row) const;

  // The scheme's text and background colours as 0xRRGGBB.
  static uint32_t textcolour(int scheme);
  static uint32_t backcolour(int scheme);
};

#endif
