/*
 * Converts text between UTF-8 and UTF-16 by hand, and turns UTF-8 paths into the system's
 * extended-length form. win_widen decodes each UTF-8 sequence, checks it, and writes one UTF-16
 * unit or a surrogate pair. narrow joins each high and low surrogate pair into one code point and
 * encodes it with pututf8. win_syspath widens the path, lets GetFullPathNameW resolve it, then
 * adds the prefix that fits its kind.
 */
#include "win_names.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

bool surrogate(unsigned c) { return c >= 0xD800 && c <= 0xDFFF; }

// Callers pass only code points up to 0x10FFFF. For example, U+00E9 gives 0xC3 0xA9.
void pututf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// With lossy set, an unpaired surrogate becomes U+FFFD instead of failing. On failure, out keeps
// the text converted so far.
bool narrow(const wchar_t* w, size_t n, std::string& out, bool lossy) {
  out.clear();
  out.reserve(n);
  for (size_t i = 0; i < n; i++) {
    unsigned c = static_cast<unsigned short>(w[i]);
    unsigned next = i + 1 < n ? static_cast<unsigned short>(w[i + 1]) : 0;
    // A high surrogate followed by a low one is joined. For example, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      i++;
    } else if (surrogate(c)) {
      if (!lossy) return false;
      c = 0xFFFD;
    }
    pututf8(out, c);
  }
  return true;
}

bool startswith(const std::wstring& s, const wchar_t* prefix) { return s.compare(0, wcslen(prefix), prefix) == 0; }

}  // namespace

bool win_widen(const char* utf8, size_t n, std::wstring& out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  out.clear();
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    unsigned c = p[i];
    if (c < 0x80) {
      out += static_cast<wchar_t>(c);
      i++;
      continue;
    }
    size_t len;
    unsigned least;  // the smallest code point of that length: shorter forms are overlong
    if ((c & 0xE0) == 0xC0) {
      len = 2, c &= 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, c &= 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, c &= 0x07, least = 0x10000;
    } else {
      return false;
    }
    // A sequence cut short by the end of the input fails rather than reading past n.
    if (n - i < len) return false;
    for (size_t k = 1; k < len; k++) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // For example, C0 80 decodes to 0, which is below least (0x80), so the overlong form is
    // refused.
    if (c < least || c > 0x10FFFF || surrogate(c)) return false;
    // For example, 0x1F600 - 0x10000 = 0xF600, which gives the pair 0xD83D (0xD800 + 0x3D) and
    // 0xDE00 (0xDC00 + 0x200).
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    i += len;
  }
  return true;
}

bool win_widen(const std::string& utf8, std::wstring& out) { return win_widen(utf8.data(), utf8.size(), out); }

bool win_narrow(const wchar_t* utf16, size_t n, std::string& out) { return narrow(utf16, n, out, false); }

bool win_narrow(const std::wstring& utf16, std::string& out) { return narrow(utf16.data(), utf16.size(), out, false); }

std::string win_narrow_lossy(const wchar_t* utf16, size_t n) {
  std::string out;
  narrow(utf16, n, out, true);
  return out;
}

bool win_syspath(const char* utf8, std::wstring& out) {
  std::wstring path;
  if (!utf8 || !win_widen(utf8, strlen(utf8), path) || path.empty()) return false;
  // A path already in extended-length form is kept as given: "." and ".." are not resolved.
  if (startswith(path, L"\\\\?\\")) {
    out = path;
    return true;
  }
  // The system's own reading of the path: what it would open under the
  // plain name, now at any length.
  std::vector<wchar_t> buf(path.size() + MAX_PATH);
  DWORD n;
  // If the buffer is too small, the call returns the size it needs, zero included, and the loop
  // grows the buffer and tries again.
  for (;;) {
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return false;
    if (n < buf.size()) break;
    buf.resize(n + 1);  // n counts the terminating zero then
  }
  std::wstring full(buf.data(), n);
  // "\\server\share" becomes "\\?\UNC\server\share", and "C:\x" becomes "\\?\C:\x".
  if (startswith(full, L"\\\\?\\") || startswith(full, L"\\\\.\\"))
    out = full;
  else if (startswith(full, L"\\\\"))
    out = L"\\\\?\\UNC\\" + full.substr(2);
  else if (full.size() >= 2 && full[1] == L':')
    out = L"\\\\?\\" + full;
  else
    out = full;
  return true;
}
