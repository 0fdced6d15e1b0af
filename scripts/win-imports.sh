#!/bin/sh
# win-imports.sh PROGRAM.exe: fails unless the program imports only DLLs
# that every Windows system has (a DLL of the toolchain, such as the
# threads library, would have to ship beside it).
set -e
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports read from $1"; exit 1; }
bad=0
for d in $dlls; do
  case $(echo "$d" | tr 'A-Z' 'a-z') in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | msvcrt.dll | winmm.dll | wsock32.dll | ws2_32.dll | \
      opengl32.dll | glu32.dll | odbc32.dll | avicap32.dll | msvfw32.dll | comdlg32.dll | shell32.dll) ;;
    *) echo "$1 imports $d, which is no system DLL"; bad=1 ;;
  esac
done
[ $bad -eq 0 ] && echo "$1 imports only system DLLs:" $dlls
exit $bad
