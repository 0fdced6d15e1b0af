/*
 * Assembles test bytecode in one pass over lines, with ';' turned into line breaks. Leading
 * "name:" words record the current output offset, and each mnemonic emits its opcode byte plus a
 * zero-filled operand of opcode_operand[op] bytes. Operands of goto and else are patched with
 * their label's offset after the pass, so jumps may name later labels. Any error adds a test
 * failure and returns an empty string.
 */
#include "nydasm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "bytecode.h"

namespace {

int findop(const std::string& name) {
  for (int i = 0; i < NBOPCODES; i++)
    if (name == strbytecod[i]) return i;
  return -1;
}

bool number(const std::string& s, long long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = strtoll(s.c_str(), &end, 0);
  // Accepts only when strtoll consumed the whole string; base 0 also takes 0x hex and leading-0
  // octal.
  return *end == 0;
}

void put32(std::string& out, size_t at, uint32_t v) {
  // Little-endian: 0x01020304 becomes bytes 04 03 02 01.
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

}  // namespace

std::string nydasm(const std::string& text) {
  std::string out;
  std::map<std::string, uint32_t> labels;
  std::vector<std::pair<size_t, std::string>> fixups;  // operand offset, label
  std::string norm = text;
  for (char& ch : norm)
    if (ch == ';') ch = '\n';
  std::istringstream lines(norm);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string w;
    if (!(words >> w)) continue;
    // Several labels may precede one instruction and all get the same offset; a repeated label
    // keeps the last. A line of labels alone leaves w ending in ':' and is skipped.
    while (w.back() == ':') {
      labels[w.substr(0, w.size() - 1)] = static_cast<uint32_t>(out.size());
      if (!(words >> w)) break;
    }
    if (w.back() == ':') continue;
    std::string arg;
    bool hasarg = static_cast<bool>(words >> arg);
    long long v = 0;
    if (w == "byte") {
      if (!hasarg || !number(arg, &v)) {
        ADD_FAILURE() << "nydasm: byte needs a number: " << line;
        return "";
      }
      out.push_back(static_cast<char>(v));
      continue;
    }
    int op = findop(w);
    if (op < 0) {
      ADD_FAILURE() << "nydasm: unknown mnemonic '" << w << "'";
      return "";
    }
    out.push_back(static_cast<char>(op));
    int size = opcode_operand[op];
    // An operand word is required exactly when the opcode has operand bytes.
    if (hasarg != (size > 0)) {
      ADD_FAILURE() << "nydasm: operand mismatch in '" << line << "'";
      return "";
    }
    if (size == 0) continue;
    size_t at = out.size();
    out.append(static_cast<size_t>(size), '\0');
    if (op == OPgoto || op == OPelse) {
      fixups.emplace_back(at, arg);
    } else if (op == OPfloat) {
      float f = strtof(arg.c_str(), nullptr);
      uint32_t bits;
      memcpy(&bits, &f, 4);
      put32(out, at, bits);
    } else if (!number(arg, &v)) {
      ADD_FAILURE() << "nydasm: bad number in '" << line << "'";
      return "";
    } else if (size == 1) {
      out[at] = static_cast<char>(v);
    } else {
      put32(out, at, static_cast<uint32_t>(v));
    }
  }
  for (auto& f : fixups) {
    auto l = labels.find(f.second);
    if (l == labels.end()) {
      ADD_FAILURE() << "nydasm: unknown label '" << f.second << "'";
      return "";
    }
    put32(out, f.first, l->second);
  }
  return out;
}
