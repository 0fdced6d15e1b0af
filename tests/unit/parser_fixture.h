// Helpers for the lexer and XML reader tests: token lists and the messages
// printed at mask 8.
#ifndef NYD_TEST_PARSER_FIXTURE_H
#define NYD_TEST_PARSER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser.h"
#include "terminal.h"

// Every token that `next` gives in one mode until it gives none.
inline std::vector<std::string> lextokens(Terminal* term, const std::string& source, int mode) {
  Parser p(term, source.c_str());
  std::vector<std::string> out;
  while (char* tok = p.next(mode)) out.push_back(tok);
  return out;
}

// Runs f with the terminal showing only mask 8 and returns what it printed.
template <class F>
std::string lexmessages(Terminal* term, F f) {
  int old = term->getmask();
  term->setmask(8);
  ::testing::internal::CaptureStderr();
  f();
  std::string out = ::testing::internal::GetCapturedStderr();
  term->setmask(old);
  return out;
}

#endif
