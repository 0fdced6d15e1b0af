// wmclose: posts one WM_CLOSE to the terminal window of a running nydwin,
// as a person clicking its close box. Status 1 when there is no such window.
#include <windows.h>

int main() {
  HWND h = FindWindowA("TerminalClass", nullptr);
  if (!h) return 1;
  return PostMessageA(h, WM_CLOSE, 0, 0) ? 0 : 1;
}
