// Windows host calls: file associations, the heap's address space.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "arena.h"
#include "unx_host.h"

// Every test of this program runs with the space below 4 GiB taken when
// NYD_HIGHADDR=1, as nydwin does at its start.
static const int lowreserved = (host_reservelow(), 0);

namespace {
std::string keyvalue(const char* key) {
  char buf[1024];
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key, buf, &size) != ERROR_SUCCESS) return "<none>";
  return std::string(buf);
}
}  // namespace

TEST(WinRegsuffix, SixKeys) {
  ASSERT_EQ(0, host_regsuffix("nydtst"));
  char exe[1024];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  EXPECT_EQ("file_nydtst", keyvalue(".nydtst"));
  EXPECT_EQ("Nyd file", keyvalue("file_nydtst"));
  EXPECT_EQ(std::string(exe) + ",1", keyvalue("file_nydtst\\DefaultIcon"));
  EXPECT_EQ("", keyvalue("file_nydtst\\shell"));
  EXPECT_EQ("", keyvalue("file_nydtst\\shell\\open"));
  EXPECT_EQ("\"" + std::string(exe) + "\" \"%1\"", keyvalue("file_nydtst\\shell\\open\\command"));
}

// The extension is UTF-8, its keys the same text in UTF-16; bytes that are
// not UTF-8 write nothing.
TEST(WinRegsuffix, Utf8Extension) {
  ASSERT_EQ(0, host_regsuffix("\xe6\x97\xa5\xc3\xa9"));
  wchar_t buf[256];
  LONG size = sizeof buf;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueW(HKEY_CLASSES_ROOT, L".\x65E5\xE9", buf, &size));
  EXPECT_EQ(std::wstring(L"file_\x65E5\xE9"), std::wstring(buf));
  EXPECT_EQ(-1, host_regsuffix("\xe9t\xe9"));
  EXPECT_EQ("<none>", keyvalue(".\xe9t\xe9"));
}

// An extension too long for the 512-byte names is refused before any write.
TEST(WinRegsuffix, TooLongWritesNothing) {
  std::string e(600, 'q');
  EXPECT_EQ(-1, host_regsuffix(e.c_str()));
  std::string fits(490, 'r');  // ".rrr" fits, "file_rrr\\shell\\open\\command" does not
  EXPECT_EQ(-1, host_regsuffix(fits.c_str()));
  EXPECT_EQ("<none>", keyvalue(("." + fits).c_str()));
}

// The heap's region is reserved; pages become usable as the top grows.
TEST(WinArena, CommitsAsTheTopGrows) {
  Arena a;
  ASSERT_TRUE(a.reserve());
  MEMORY_BASIC_INFORMATION mbi;
  ASSERT_TRUE(VirtualQuery(a.base + (64u << 20), &mbi, sizeof mbi));
  EXPECT_EQ(static_cast<DWORD>(MEM_RESERVE), mbi.State);
  uint32_t big = a.alloc(20u << 20);  // 80 MiB
  ASSERT_NE(0u, big);
  a.base[big + (80u << 20) - 1] = 1;
  ASSERT_TRUE(VirtualQuery(a.base + (64u << 20), &mbi, sizeof mbi));
  EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), mbi.State);
  // The guard tail stays reserve-only.
  ASSERT_TRUE(VirtualQuery(a.base + (size_t(1) << 32) - 4096, &mbi, sizeof mbi));
  EXPECT_EQ(static_cast<DWORD>(MEM_RESERVE), mbi.State);
}

// With the test switch the heap lies above 4 GiB.
TEST(WinArena, HighAddressesUnderTheSwitch) {
  const char* on = getenv("NYD_HIGHADDR");
  if (!on || std::string(on) != "1") GTEST_SKIP() << "NYD_HIGHADDR=1 not set";
  Arena a;
  ASSERT_TRUE(a.reserve());
  EXPECT_GE(reinterpret_cast<uintptr_t>(a.base), uintptr_t(1) << 32);
}
