// echochild: the child process of the process tests. Copies its standard
// input to its standard output as it comes; at the end of the input writes
// "err\n" to its standard error and "bye\n" to its standard output, in
// that order, and ends with status 0. Unbuffered, so that the order of
// the writes is the order on a shared pipe.
#include <windows.h>

static void put(HANDLE h, const char* bytes, DWORD n) {
  DWORD done;
  while (n > 0 && WriteFile(h, bytes, n, &done, nullptr) && done > 0) {
    bytes += done;
    n -= done;
  }
}

int main() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  char buffer[4096];
  DWORD got;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) put(out, buffer, got);
  put(err, "err\n", 4);
  put(out, "bye\n", 4);
  return 0;
}
