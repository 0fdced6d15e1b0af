// Logical streams met again in one stream's pages.
#include "oggrestart.h"

bool Oggrestart::beginsagain(ogg_page* page) {
  // The header's 32 bits, whatever the width of the library's long.
  uint32_t pageno = static_cast<uint32_t>(ogg_page_pageno(page));
  auto [it, added] = streams.try_emplace(ogg_page_serialno(page), Logical{pageno, false});
  Logical& s = it->second;
  if (!added && (ogg_page_bos(page) || s.ended || pageno <= s.pageno)) return true;
  s.pageno = pageno;
  s.ended = ogg_page_eos(page) != 0;
  return false;
}
