// The natives of files and directories: whole-file load, save and append,
// listings, sizes, checksums, time stamps, deletion, mounts and paths, and
// the File type for byte files kept open between calls.
//
// Every path is a logic path resolved by the Memory's FileSystem. Failures
// are results: nil for a nil argument or a path that does not resolve, -1
// where the system refuses an operation. A path holding a zero byte is
// refused with a warning (as one that does not resolve, or as a refused
// operation where the native has no nil answer for a path).
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "compiler.h"
#include "file.h"
#include "files_host.h"
#include "filesystem.h"
#include "heapout.h"
#include "sign.h"
#include "stdlib_native.h"
#include "stdlib_str.h"
#include "terminal.h"

namespace {

constexpr int SIGN_CHUNK = 0x20000;  // a multiple of 16: chunked checksums equal the one-pass one
constexpr int READ_CHUNK = 0x10000;  // the first read of a stream, whose length is unknown

bool isnil(uint32_t w) { return w == NIL; }
const char* cstr(uint32_t w) { return STRSTART(VALTOPNT(w)); }

// Replaces the arguments by the block just pushed (or fails with its code).
int pushedresult(Memory* m, int nargs, int k) {
  if (k) return k;
  uint32_t w = m->pull();
  return natresult(m, nargs, w);
}

int binaryresult(Memory* m, int nargs, const char* bytes, int length) {
  return pushedresult(m, nargs, m->pushbinary(bytes, length));
}

// A path owned by the caller (new[]) becomes the result; null gives nil.
int ownedresult(Memory* m, int nargs, char* path) {
  if (!path) return natresult(m, nargs, NIL);
  int k = m->pushstring(path);
  delete[] path;
  return pushedresult(m, nargs, k);
}

// Standard output reaches its file or pipe before a call that may wait
// for long (opening or reading a FIFO, a terminal or a whole file), as it
// does before every wait for events: nothing printed stays held while the
// VM waits, nor is lost if the process is killed meanwhile.
void beforewait(Memory* m) {
  if (m->term) m->term->flush();
}

// Reads up to want bytes (at least 1) of an open file into a new string,
// pushed, and stores how many came (the string holds just those). The
// bytes go straight into the string (heapout.h), made as long as what a
// regular file has left: no buffer of the system's allocator is filled and
// copied at every call, so a large count costs per byte what a small one
// does. A huge count on a short file allocates what the file gives; a
// stream (or a file of unknown length) is read in chunks, its string
// doubling.
int pushread(Memory* m, File* f, int want, int* got) {
  int64_t left = f->remaining();
  bool known = left > 0;
  int64_t ask = known && left < want ? left : want;
  if (!known && ask > READ_CHUNK) ask = READ_CHUNK;
  Heapout h(m, want);
  int k = h.begin(ask);
  if (k) return k;
  for (;;) {
    char* to = h.space(ask);
    if (!to) break;
    int r = f->read(to, static_cast<int>(ask));
    if (r > 0) h.wrote(r);
    if (r < ask || h.size() >= want) break;
    // Doubling, or what the grown file now has left.
    ask = known ? f->remaining() : h.size();
    if (ask <= 0) break;
    if (ask > want - h.size()) ask = want - h.size();
  }
  *got = static_cast<int>(h.size());
  // Fewer came: the string is cut in place to them.
  return h.finish();
}

// ---- whole files ----

int stdlib_load(void* context) {
  Memory* m = NATMEM(context);
  uint32_t path = m->get(0);
  if (isnil(path) || natzerobyte(m, "load", path)) return natresult(m, 1, NIL);
  beforewait(m);
  File f(m->filesystem);
  if (f.openread(cstr(path))) return natresult(m, 1, NIL);
  // Content longer than any string is not loaded in part: nil, with a
  // warning. A file already known to be too long is not read at all.
  if (f.remaining() > MAX_LENGTH) return MTLERR_LENGTH;
  int got = 0;
  int k = pushread(m, &f, MAX_LENGTH, &got);
  if (k) return k;
  if (got == MAX_LENGTH && f.nextchar() >= 0) {
    m->drop(1);
    return MTLERR_LENGTH;
  }
  return pushedresult(m, 1, 0);
}

// save and append: the content, then the path. A short write, a failed
// flush or a failed close is a failure: the data did not reach the file.
int writewhole(Memory* m, bool append) {
  uint32_t path = m->get(0);
  uint32_t content = m->get(1);
  if (isnil(path) || isnil(content)) return natresult(m, 2, NIL);
  if (natzerobyte(m, append ? "append" : "save", path)) return natresult(m, 2, INTTOVAL(-1));
  beforewait(m);
  File f(m->filesystem);
  int k = append ? f.openappend(cstr(path)) : f.openwrite(cstr(path));
  if (!k) {
    uint32_t c = VALTOPNT(content);
    k = f.write(STRSTART(c), static_cast<int>(STRLEN(c)));
    if (f.close()) k = -1;
  }
  return natresult(m, 2, INTTOVAL(k ? -1 : 0));
}

int stdlib_save(void* context) { return writewhole(NATMEM(context), false); }
int stdlib_append(void* context) { return writewhole(NATMEM(context), true); }

int stdlib_filesize(void* context) {
  Memory* m = NATMEM(context);
  uint32_t path = m->get(0);
  if (isnil(path) || natzerobyte(m, "filesize", path)) return natresult(m, 1, NIL);
  beforewait(m);
  File f(m->filesystem);
  if (f.openread(cstr(path))) return natresult(m, 1, NIL);
  // A length past the integers is nil, not a wrapped number.
  int64_t n = f.size();
  return natresult(m, 1, n > MAX_LENGTH ? NIL : INTTOVAL(static_cast<int>(n)));
}

// A file is signed as it is read, up to the size the system reports. What
// comes beyond it (all of a pipe, a FIFO, a device or a /proc file, which
// report 0) may never end: it is kept, and signed only once it has ended
// within the longest string, the bound of load; past it the answer is nil
// with load's warning. Signing is the slow part (half a minute a gigabyte),
// so an endless device is refused once read, not after signing all of it.
int stdlib_filesign(void* context) {
  Memory* m = NATMEM(context);
  uint32_t path = m->get(0);
  if (isnil(path) || natzerobyte(m, "filesign", path)) return natresult(m, 1, NIL);
  beforewait(m);
  File f(m->filesystem);
  if (f.openread(cstr(path))) return natresult(m, 1, NIL);
  const int64_t reported = f.size();
  Sign s;
  s.init();
  std::vector<std::unique_ptr<char[]>> kept;
  int last = 0;  // the bytes of the last chunk kept; the others are full
  int64_t total = 0;
  std::unique_ptr<char[]> chunk;
  for (;;) {
    if (!chunk) chunk.reset(new (std::nothrow) char[SIGN_CHUNK]);
    if (!chunk) {
      natresult(m, 1, NIL);
      return MTLERR_OM;
    }
    int n = f.read(chunk.get(), SIGN_CHUNK);
    if (n <= 0) break;
    total += n;
    if (total <= reported) {
      s.sign(chunk.get(), n, nullptr, nullptr);
      continue;
    }
    if (total > MAX_LENGTH) return MTLERR_LENGTH;
    kept.push_back(std::move(chunk));
    last = n;
  }
  for (size_t i = 0; i < kept.size(); i++)
    s.sign(kept[i].get(), i + 1 < kept.size() ? SIGN_CHUNK : last, nullptr, nullptr);
  char text[17];
  s.sign(nullptr, 0, text, nullptr);
  return binaryresult(m, 1, text, 16);
}

// ---- listings ----

struct Listing {
  Memory* m;
  const std::string* full;  // the cleaned full logic path, ending with '/'
  bool subdirs;
  int count = 0;  // elements pushed
};

int listentry(void* user, const char* name, int isdir) {
  Listing* l = static_cast<Listing*>(user);
  if (l->subdirs) {
    if (!isdir || !strcmp(name, ".") || !strcmp(name, "..")) return 0;
  } else if (isdir) {
    return 0;
  }
  std::string element = *l->full + name;
  if (l->subdirs) element += '/';
  int k = l->m->pushbinary(element.data(), static_cast<int>(element.size()));
  if (!k) l->count++;
  return k;
}

int listing(Memory* m, bool subdirs) {
  uint32_t path = m->get(0);
  FileSystem* fs = m->filesystem;
  if (isnil(path) || !fs || natzerobyte(m, subdirs ? "listofsubdir" : "listoffiles", path))
    return natresult(m, 1, NIL);
  char* full = fs->getfullpath(cstr(path));
  if (!full) return natresult(m, 1, NIL);
  std::string fullpath(full);
  delete[] full;
  char* real = fs->getrealpath(fullpath.c_str(), 1);
  if (!real) return natresult(m, 1, NIL);
  Listing l{m, &fullpath, subdirs};
  int k = hostfiles_list(real, listentry, &l);
  // No descriptor left: the dropped files go, and the listing is tried once
  // more (it pushed nothing).
  if (k == HOSTFILES_NODESCRIPTOR) {
    m->reclaimdescriptors();
    k = hostfiles_list(real, listentry, &l);
    if (k == HOSTFILES_NODESCRIPTOR) k = 0;
  }
  delete[] real;
  if (k) return k;
  // Elements pushed first to last; the list is built from its end.
  if ((k = m->push(NIL))) return k;
  for (int i = 0; i < l.count; i++)
    if ((k = m->deftab(2))) return k;
  return pushedresult(m, 1, 0);
}

int stdlib_listoffiles(void* context) { return listing(NATMEM(context), false); }
int stdlib_listofsubdir(void* context) { return listing(NATMEM(context), true); }

// ---- paths ----

int stdlib_setcurrentdir(void* context) {
  Memory* m = NATMEM(context);
  uint32_t path = m->get(0);
  if (isnil(path) || !m->filesystem) return natresult(m, 1, NIL);
  if (natzerobyte(m, "setcurrentdir", path)) return natresult(m, 1, INTTOVAL(-1));
  return natresult(m, 1, INTTOVAL(m->filesystem->setcurrentpath(cstr(path))));
}

int stdlib_getcurrentdir(void* context) {
  Memory* m = NATMEM(context);
  if (!m->filesystem) return m->push(NIL);
  char* cur = m->filesystem->getcurrentpath();
  int k = m->pushstring(cur);
  delete[] cur;
  return k;
}

int stdlib_mount(void* context) {
  Memory* m = NATMEM(context);
  uint32_t real = m->get(0);
  uint32_t logic = m->get(1);
  if (isnil(real) || isnil(logic) || !m->filesystem) return natresult(m, 2, NIL);
  // Not mounted: -1, the answer of a refused operation.
  if (natzerobyte(m, "mount", logic) || natzerobyte(m, "mount", real)) return natresult(m, 2, INTTOVAL(-1));
  m->filesystem->mount(cstr(logic), cstr(real));
  return natresult(m, 2, INTTOVAL(0));
}

// realpath, fullpath and logicpath answer the FileSystem's string.
template <char* (*Resolve)(FileSystem*, const char*)>
int pathnative(void* context, const char* name) {
  Memory* m = NATMEM(context);
  uint32_t path = m->get(0);
  if (isnil(path) || !m->filesystem || natzerobyte(m, name, path)) return natresult(m, 1, NIL);
  return ownedresult(m, 1, Resolve(m->filesystem, cstr(path)));
}

char* resolvelogic(FileSystem* fs, const char* p) { return fs->getlogicpath(p); }
char* resolvereal(FileSystem* fs, const char* p) { return fs->getrealpath(p, 2); }
char* resolvefull(FileSystem* fs, const char* p) { return fs->getfullpath(p); }

int stdlib_logicpath(void* context) { return pathnative<resolvelogic>(context, "logicpath"); }
int stdlib_realpath(void* context) { return pathnative<resolvereal>(context, "realpath"); }
int stdlib_fullpath(void* context) { return pathnative<resolvefull>(context, "fullpath"); }

int stdlib_dirfrompath(void* context) {
  Memory* m = NATMEM(context);
  uint32_t path = m->get(0);
  if (isnil(path)) return natresult(m, 1, NIL);
  uint32_t p = VALTOPNT(path);
  int n = static_cast<int>(STRLEN(p));
  while (n > 0 && STRSTART(p)[n - 1] != '/') n--;
  // The string stays on the stack while its copy is made.
  int k = m->pushnosrc(n);
  if (k) return k;
  memcpy(STRSTART(VALTOPNT(m->get(0))), STRSTART(VALTOPNT(m->get(1))), static_cast<size_t>(n));
  return pushedresult(m, 1, 0);
}

// ---- time stamps and deletion ----

// The real path of a file (mode 0) or directory (mode 1); "" when none.
std::string realof(Memory* m, uint32_t path, int mode) {
  if (!m->filesystem) return std::string();
  char* real = m->filesystem->getrealpath(cstr(path), mode);
  if (!real) return std::string();
  std::string r(real);
  delete[] real;
  return r;
}

// Time stamps belong to files and directories alike: a directory is named
// as the listings name it, with its final '/', or as a file, without it.
// The host refuses a file given with a final '/'.
std::string realofstamped(Memory* m, uint32_t path) {
  std::string real = realof(m, path, 0);
  return real.empty() ? realof(m, path, 1) : real;
}

int stdlib_fileinfo_timewrite(void* context) {
  Memory* m = NATMEM(context);
  uint32_t path = m->get(0);
  if (isnil(path) || natzerobyte(m, "fileinfo_timewrite", path)) return natresult(m, 1, NIL);
  std::string real = realofstamped(m, path);
  int64_t t;
  if (real.empty() || hostfiles_gettime(real.c_str(), &t)) return natresult(m, 1, NIL);
  // The low 31 bits, read as a signed language integer.
  return natresult(m, 1, INTTOVAL(static_cast<int32_t>(static_cast<uint32_t>(t))));
}

int stdlib_fileset_timewrite(void* context) {
  Memory* m = NATMEM(context);
  uint32_t time = m->get(0);
  uint32_t path = m->get(1);
  if (isnil(path) || natzerobyte(m, "fileset_timewrite", path)) return natresult(m, 2, NIL);
  // The inverse of fileinfo_timewrite: the low 31 bits as unsigned seconds.
  uint32_t secs = isnil(time) ? 0 : static_cast<uint32_t>(VALTOINT(time)) & 0x7fffffffu;
  std::string real = realofstamped(m, path);
  if (real.empty() || hostfiles_settime(real.c_str(), secs)) return natresult(m, 2, NIL);
  return natresult(m, 2, INTTOVAL(0));
}

int removepath(Memory* m, int mode) {
  uint32_t path = m->get(0);
  if (isnil(path) || natzerobyte(m, mode ? "dirdelete" : "filedelete", path)) return natresult(m, 1, NIL);
  std::string real = realof(m, path, mode);
  if (real.empty()) return natresult(m, 1, NIL);
  int k = mode ? hostfiles_rmdir(real.c_str()) : hostfiles_unlink(real.c_str());
  return natresult(m, 1, INTTOVAL(k));
}

int stdlib_filedelete(void* context) { return removepath(NATMEM(context), 0); }
int stdlib_dirdelete(void* context) { return removepath(NATMEM(context), 1); }

// Copies exist only on the Windows build (nil elsewhere). Answered as a
// deletion is: nil when a path does not resolve, 0 for a copy made, -1 when
// it failed, also after making the destination's missing directories.
int stdlib_copyfile(void* context) {
  Memory* m = NATMEM(context);
  uint32_t dst = m->get(0);
  uint32_t src = m->get(1);
  if (isnil(src) || isnil(dst) || natzerobyte(m, "copyfile", src) || natzerobyte(m, "copyfile", dst))
    return natresult(m, 2, NIL);
  std::string realsrc = realof(m, src, 0);
  std::string realdst = realof(m, dst, 0);
  if (realsrc.empty() || realdst.empty()) return natresult(m, 2, NIL);
  int k = hostfiles_copy(realsrc.c_str(), realdst.c_str());
  if (k == 1) return natresult(m, 2, NIL);
  if (k && FileSystem::checkwritedir(realdst.c_str()) == 0) k = hostfiles_copy(realsrc.c_str(), realdst.c_str());
  return natresult(m, 2, INTTOVAL(k ? -1 : 0));
}

// ---- the File type ----

// A File value holds its descriptor until fileClose, the terminal or the
// collector takes its object: declared to the Memory, so that an open
// refused for want of descriptors knows that a collection may close some
// (Memory::reclaimdescriptors, which every File open runs then).
void fileForget(Memory* m, void* obj) {
  m->term->printf(4, "Forget file %d\n", static_cast<int>(reinterpret_cast<intptr_t>(obj)));
  m->descriptors(-1);
  delete static_cast<File*>(obj);
}

// The open File of a value; null for nil or a closed File.
File* fileof(uint32_t w) {
  if (isnil(w)) return nullptr;
  return static_cast<File*>(EXTOBJ(VALTOPNT(w)));
}

// Empties the block: the object no longer belongs to the collector.
void fileempty(Memory* m, uint32_t w) {
  uint32_t a = VALTOPNT(w);
  EXTSETOBJ(a, nullptr);
  EXTSETFORGETPNT(a, nullptr);
  m->descriptors(-1);
}

int fileopen(Memory* m, int (File::*open)(const char*), const char* name) {
  uint32_t path = m->get(0);
  if (isnil(path) || natzerobyte(m, name, path)) return natresult(m, 1, NIL);
  beforewait(m);
  File* f = new File(m->filesystem);
  if ((f->*open)(cstr(path))) {
    delete f;
    return natresult(m, 1, NIL);
  }
  int k = m->pushExternal(f, fileForget);
  if (k) {
    delete f;
    return k;
  }
  m->descriptors(1);
  return pushedresult(m, 1, 0);
}

int fileOpenR(void* context) { return fileopen(NATMEM(context), &File::openread, "fileOpenR"); }
int fileOpenW(void* context) { return fileopen(NATMEM(context), &File::openwrite, "fileOpenW"); }
int fileOpenA(void* context) { return fileopen(NATMEM(context), &File::openappend, "fileOpenA"); }

int fileGetc(void* context) {
  Memory* m = NATMEM(context);
  File* f = fileof(m->get(0));
  // Only a stream (a pipe, a FIFO, a terminal) may wait here: a loop over a
  // regular file's bytes is not slowed down.
  if (f && !f->regular) beforewait(m);
  return natresult(m, 1, f ? INTTOVAL(f->nextchar()) : NIL);
}

int fileClose(void* context) {
  Memory* m = NATMEM(context);
  uint32_t w = m->get(0);
  if (isnil(w)) return natresult(m, 1, NIL);
  if (File* f = fileof(w)) {
    fileempty(m, w);
    delete f;
  }
  return natresult(m, 1, INTTOVAL(0));
}

int fileRead(void* context) {
  Memory* m = NATMEM(context);
  uint32_t n = m->get(0);
  File* f = fileof(m->get(1));
  if (isnil(n) || VALTOINT(n) <= 0 || !f) return natresult(m, 2, NIL);
  if (!f->regular) beforewait(m);
  int got = 0;
  int k = pushread(m, f, VALTOINT(n), &got);
  if (k) return k;
  if (!got) m->stackset(m->getslot(0), NIL);
  return pushedresult(m, 2, 0);
}

int fileSeek(void* context) {
  Memory* m = NATMEM(context);
  uint32_t pos = m->get(0);
  uint32_t w = m->get(1);
  if (isnil(w)) return natresult(m, 2, NIL);
  int p = isnil(pos) ? 0 : VALTOINT(pos);
  File* f = fileof(w);
  if (f && p >= 0) f->seek(p);
  return natresult(m, 2, w);
}

int fileWrite(void* context) {
  Memory* m = NATMEM(context);
  uint32_t bytes = m->get(0);
  uint32_t w = m->get(1);
  if (isnil(bytes) || isnil(w)) return natresult(m, 2, NIL);
  File* f = fileof(w);
  if (!f) return natresult(m, 2, INTTOVAL(-1));
  uint32_t b = VALTOPNT(bytes);
  int k = f->write(STRSTART(b), static_cast<int>(STRLEN(b)));
  return natresult(m, 2, INTTOVAL(k ? -1 : 0));
}

// The terminal takes the File over; nil or a closed File switches the log off.
int echofile(Memory* m, void (Terminal::*setlog)(File*)) {
  uint32_t w = m->get(0);
  File* f = fileof(w);
  if (f) fileempty(m, w);
  (m->term->*setlog)(f);
  return natresult(m, 1, w);
}

int echosystemfile(void* context) { return echofile(NATMEM(context), &Terminal::setlogsysfile); }
int echouserfile(void* context) { return echofile(NATMEM(context), &Terminal::setloguserfile); }

// ---- tables ----

const char* const stdlibfilename[] = {
    "load",          "save",         "listoffiles",        "listofsubdir", "filesign",
    "filesize",      "append",       "setcurrentdir",      "getcurrentdir", "mount",
    "logicpath",     "dirfrompath",  "fileinfo_timewrite", "copyfile",     "fileset_timewrite",
    "realpath",      "filedelete",   "dirdelete",          "userdir",      "fullpath",
};
const NATIVEVAL stdlibfileval[] = {
    NATIVEFUN(stdlib_load),
    NATIVEFUN(stdlib_save),
    NATIVEFUN(stdlib_listoffiles),
    NATIVEFUN(stdlib_listofsubdir),
    NATIVEFUN(stdlib_filesign),
    NATIVEFUN(stdlib_filesize),
    NATIVEFUN(stdlib_append),
    NATIVEFUN(stdlib_setcurrentdir),
    NATIVEFUN(stdlib_getcurrentdir),
    NATIVEFUN(stdlib_mount),
    NATIVEFUN(stdlib_logicpath),
    NATIVEFUN(stdlib_dirfrompath),
    NATIVEFUN(stdlib_fileinfo_timewrite),
    NATIVEFUN(stdlib_copyfile),
    NATIVEFUN(stdlib_fileset_timewrite),
    NATIVEFUN(stdlib_realpath),
    NATIVEFUN(stdlib_filedelete),
    NATIVEFUN(stdlib_dirdelete),
    static_cast<NATIVEVAL>(NIL),
    NATIVEFUN(stdlib_fullpath),
};
const int stdlibfilecode[] = {1, 2, 1, 1, 1, 1, 2, 1, 0, 2, 1, 1, 1, 2, 2, 1, 1, 1, CODE_VAR, 1};
const char* const stdlibfiletype[] = {
    "fun[S]S",    "fun[S S]I", "fun[S]list S", "fun[S]list S", "fun[S]S",   "fun[S]I",   "fun[S S]I",
    "fun[S]I",    "fun[]S",    "fun[S S]I",    "fun[S]S",      "fun[S]S",   "fun[S]I",   "fun[S S]I",
    "fun[S I]I",  "fun[S]S",   "fun[S]I",      "fun[S]I",      "S",         "fun[S]S",
};

// A type is a nameless reference known by its node: the type text names it.
const char* const stdlibfilesname[] = {
    nullptr,     "fileOpenR", "fileGetc",  "fileClose",      "fileRead",     "fileSeek",
    "fileOpenA", "fileWrite", "fileOpenW", "echosystemfile", "echouserfile",
};
const NATIVEVAL stdlibfilesval[] = {
    0,
    NATIVEFUN(fileOpenR),
    NATIVEFUN(fileGetc),
    NATIVEFUN(fileClose),
    NATIVEFUN(fileRead),
    NATIVEFUN(fileSeek),
    NATIVEFUN(fileOpenA),
    NATIVEFUN(fileWrite),
    NATIVEFUN(fileOpenW),
    NATIVEFUN(echosystemfile),
    NATIVEFUN(echouserfile),
};
const int stdlibfilescode[] = {CODE_TYPE, 1, 1, 1, 2, 2, 1, 2, 1, 1, 1};
const char* const stdlibfilestype[] = {
    "File",      "fun[S]File",      "fun[File]I",      "fun[File]I",    "fun[File I]S",  "fun[File I]File",
    "fun[S]File", "fun[File S]I",   "fun[S]File",      "fun[File]File", "fun[File]File",
};

#define NBENTRIES(names) static_cast<int>(sizeof(names) / sizeof(names[0]))
static_assert(NBENTRIES(stdlibfilename) == 20 && NBENTRIES(stdlibfileval) == 20 && NBENTRIES(stdlibfilecode) == 20 &&
                  NBENTRIES(stdlibfiletype) == 20,
              "file functions table");
static_assert(NBENTRIES(stdlibfilesname) == 11 && NBENTRIES(stdlibfilesval) == 11 &&
                  NBENTRIES(stdlibfilescode) == 11 && NBENTRIES(stdlibfilestype) == 11,
              "File table");

}  // namespace

int Compiler::addstdlibfiles() {
  int k = addnative(NBENTRIES(stdlibfilename), stdlibfilename, stdlibfileval, stdlibfilecode, stdlibfiletype, m);
  if (k) return k;
  return addnative(NBENTRIES(stdlibfilesname), stdlibfilesname, stdlibfilesval, stdlibfilescode, stdlibfilestype,
                   m);
}
