// The process's platform calls on Windows (the twin of core/unx_host.cpp).
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "unx_host.h"
#include "win_names.h"

// Reserve-only: the guard tail is never committed, so a poison word that
// points there faults when followed.
uint8_t* host_reserve(size_t bytes, size_t, char* why, size_t whysize) {
  void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (!p) {
    DWORD code = GetLastError();
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, why,
                             static_cast<DWORD>(whysize), nullptr);
    if (n == 0) snprintf(why, whysize, "error %lu", static_cast<unsigned long>(code));
    // The system's text ends with a line break.
    for (size_t end = strlen(why); end > 0 && (why[end - 1] == '\n' || why[end - 1] == '\r' || why[end - 1] == '.'); end--)
      why[end - 1] = 0;
  }
  return static_cast<uint8_t*>(p);
}

bool host_commit(uint8_t* base, size_t from, size_t to) {
  if (to <= from) return true;
  return VirtualAlloc(base + from, to - from, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void host_decommit(uint8_t* base, size_t from, size_t to) {
  if (to > from) VirtualFree(base + from, to - from, MEM_DECOMMIT);
}

void host_release(uint8_t* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

// The C library's open streams, 512 at first, raised to its most (2048):
// the file limit of the Unix builds, raised to its hard limit at start.
// No signals to ignore.
void host_prepareprocess() { _setmaxstdio(2048); }

void host_reservelow() {
  const char* on = getenv("NYD_HIGHADDR");
  if (!on || strcmp(on, "1") != 0) return;
  // Take every free range below 4 GiB, reserve-only; kept for the process's life.
  const uintptr_t low = uintptr_t(1) << 32;
  uintptr_t at = 0x10000;
  MEMORY_BASIC_INFORMATION mbi;
  while (at < low && VirtualQuery(reinterpret_cast<void*>(at), &mbi, sizeof mbi)) {
    uintptr_t start = reinterpret_cast<uintptr_t>(mbi.BaseAddress);
    uintptr_t end = start + mbi.RegionSize;
    if (end > low) end = low;
    if (mbi.State == MEM_FREE) {
      // Reservations start on the allocation granularity (64 KiB).
      uintptr_t from = (start + 0xffff) & ~uintptr_t(0xffff);
      if (from < end) VirtualAlloc(reinterpret_cast<void*>(from), end - from, MEM_RESERVE, PAGE_NOACCESS);
    }
    if (end <= at) break;
    at = end;
  }
}

const bool host_tracefullgc = true;

// The C runtime opens its files inheritable.
void host_privatefile(FILE* f) {
  SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), HANDLE_FLAG_INHERIT, 0);
}

uint32_t host_timems() { return GetTickCount(); }

// Six keys under HKEY_CLASSES_ROOT, each value the key's default string.
// Names and values are UTF-8 here (the extension, the executable's path)
// and UTF-16 in the registry; the bounds count UTF-8 bytes.
int host_regsuffix(const char* e) {
  wchar_t wexe[1024];
  DWORD n = GetModuleFileNameW(nullptr, wexe, 1024);
  if (n == 0 || n >= 1024) return -1;
  std::string exe;
  std::wstring wide;
  if (!win_narrow(wexe, n, exe) || exe.size() >= 1024 || !win_widen(e, strlen(e), wide)) return -1;
  char key[512], value[512];
  struct Step {
    const char* key;
    const char* value;  // null: only created
    int valuekind;      // 0 the text with e, 1 with the program's path
  } steps[] = {
      {".%s", "file_%s", 0},
      {"file_%s", "Nyd file", 0},
      {"file_%s\\DefaultIcon", "%s,1", 1},
      {"file_%s\\shell", nullptr, 0},
      {"file_%s\\shell\\open", "", 0},
      {"file_%s\\shell\\open\\command", "\"%s\" \"%%1\"", 1},
  };
  // Refuse before writing anything when a name or a value would not fit.
  for (const Step& s : steps) {
    if (snprintf(key, sizeof key, s.key, e) >= static_cast<int>(sizeof key)) return -1;
    if (s.value &&
        snprintf(value, sizeof value, s.value, s.valuekind ? exe.c_str() : e) >= static_cast<int>(sizeof value))
      return -1;
  }
  std::wstring wkey, wvalue;
  for (const Step& s : steps) {
    snprintf(key, sizeof key, s.key, e);
    HKEY h;
    win_widen(key, strlen(key), wkey);
    if (RegCreateKeyW(HKEY_CLASSES_ROOT, wkey.c_str(), &h) == ERROR_SUCCESS) RegCloseKey(h);
    if (!s.value) continue;
    snprintf(value, sizeof value, s.value, s.valuekind ? exe.c_str() : e);
    win_widen(value, strlen(value), wvalue);
    RegSetValueW(HKEY_CLASSES_ROOT, wkey.c_str(), REG_SZ, wvalue.c_str(),
                 static_cast<DWORD>(wvalue.size() * sizeof(wchar_t)));
  }
  return 0;
}
