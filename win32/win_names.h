// Names between the VM and Windows: the VM's strings are UTF-8, the
// system's names UTF-16. Every name that nydwin hands to the system or takes
// from it (files, folders, the executable's path, the command line, a
// child's command line, a port) goes through these conversions, and every
// file or folder path through the system's extended-length form, so that
// no path is cut at the old 260-character bound.
#ifndef NYD_WIN_NAMES_H
#define NYD_WIN_NAMES_H

#include <cstddef>
#include <string>

// UTF-8 to UTF-16. Strict: bytes that are not UTF-8 (a stray continuation
// byte, a sequence cut short, an overlong form, an encoded surrogate, a
// code point above U+10FFFF) give false, and out is then unspecified.
bool win_widen(const char* utf8, size_t n, std::wstring& out);
bool win_widen(const std::string& utf8, std::wstring& out);

// UTF-16 to UTF-8. Strict: an unpaired surrogate gives false.
bool win_narrow(const wchar_t* utf16, size_t n, std::string& out);
bool win_narrow(const std::wstring& utf16, std::string& out);
// The same, an unpaired surrogate becoming U+FFFD (text that need not name
// anything again: the command line).
std::string win_narrow_lossy(const wchar_t* utf16, size_t n);

// The system's name of a file or folder path given in UTF-8, with '/' or
// '\' separators, relative to the current directory or absolute: made
// absolute with '\' separators, "." and ".." components resolved and the
// dots and blanks that end the last name dropped, as the system does with
// any path, then put in the extended-length form ("\\?\C:\...",
// "\\?\UNC\server\share\..."), which the system takes up to 32767
// characters. A path already in that form, or a device path ("\\.\COM1"),
// stays as given. False for bytes that are not UTF-8 and for a path the
// system cannot make absolute (an empty one).
bool win_syspath(const char* utf8, std::wstring& out);

#endif
