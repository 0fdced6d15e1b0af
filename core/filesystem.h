// FileSystem: maps the program's logic paths onto real paths.
//
// Until the first mount a path is used exactly as given. From the first mount
// on the file system is confined: a path is made absolute against the current
// path, cleaned, checked, and must lie in the folder that the logic prefix of
// a mount names, whose real folder then takes the prefix's place. No real
// path built from a mount leaves its real folder (symbolic links in it are
// the system's business). Mounts are never removed.
//
// Paths are zero-terminated byte strings of any length. Every path returned
// here is a new string allocated with new[] and owned by the caller, who
// releases it with delete[]; null means the path does not resolve.
//
// The host calls (mkdir, getenv) live in filesystem.cpp only.
#ifndef NYD_FILESYSTEM_H
#define NYD_FILESYSTEM_H

#include <string>

// One mounted logic prefix; the list runs from the newest mount to the oldest.
class Mount {
 public:
  std::string logic;  // prefix as the program gave it
  std::string real;   // real path, already expanded and cleaned
  Mount* next;        // older mount

  Mount(const char* logic, const char* real, Mount* next);
  ~Mount();  // deletes the older mounts too
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
};

class FileSystem {
 public:
  // Both strings are copied. root gets the relative real paths of mounts and
  // normally ends with '/'; current is the start directory for relative
  // logic paths (appended to it as they are, so it normally ends with '/').
  FileSystem(const char* root, const char* current);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  bool mounted() const { return mounts != nullptr; }

  char* getcurrentpath() const;

  // With mounts the path must give a full path that names a directory (ends
  // with '/'; it need not exist) whose real path, under a mount, names no
  // device (see getrealpath). Without mounts it is taken as given.
  // 0, or -1 when refused (the current path stays).
  int setcurrentpath(const char* path);

  // Adds a mount in front of the others, so it wins for the same prefix.
  // A real path beginning with "~/" goes under $HOME, one that is not
  // absolute under the root directory; both are cleaned, and a real path
  // that cleaning refuses adds no mount. A final "." or ".." is a folder:
  // "." is dropped and ".." given a '/' ("data/." is "data/").
  // Absolute real paths are otherwise taken as given.
  void mount(const char* logic, const char* real);

  // The cleaned absolute logic path; null without mounts or when refused.
  char* getfullpath(const char* path) const;

  // The real path of a logic path. mode 0: it must name a file (valid, no
  // final '/'); 1: a directory (valid, final '/'); 2: no name check.
  // A prefix covers the path that equals it or goes on with a separator
  // after it; the newest covering mount gives its real folder, joined to the
  // rest with a separator when neither has one, or null when the rest climbs
  // above the folder or the real path has a name that the system takes for
  // a device (hostfiles_isdevice). A full path ending with '/' gives a real
  // path ending with a separator. Without mounts, a copy of the path. Either
  // way null for a real path that the system cannot take as a name (on
  // Windows, bytes that are not UTF-8: hostfiles_nameok).
  char* getrealpath(const char* path, int mode) const;

  // The logic path of a real path (mount real folders compared without
  // case, covering as prefixes do); without mounts, a copy. Neither cleaned
  // nor checked.
  char* getlogicpath(const char* realpath) const;

  // -1 for an invalid name ("//", a final "/." or "/..", '~' at the start of
  // a component), 1 for a valid name ending with '/', else 0.
  static int checkfilename(const char* path);

  // Takes ownership of path (new[]) and returns it cleaned ("/./" -> "/",
  // "x/../" removed), or deletes it and returns null when the path would
  // climb above its top.
  static char* cleanfullpath(char* path);

  // The same cleaning on a string in place; false when refused.
  static bool clean(std::string& path);

  // Creates the directory that would hold the file path, with its missing
  // parents. 0, or -1 (also when that directory already exists).
  static int checkwritedir(const char* path);

  // Run by an open that the system refused for want of descriptors, before
  // it tries once more: the full collections of the Memory that took this
  // FileSystem, which close the files that only garbage still holds. A
  // program's dropped files never make an open fail. Nothing before a
  // Memory takes it (the log file at start-up).
  typedef void (*RECLAIM)(void* owner);
  void setreclaim(RECLAIM f, void* owner) {
    reclaimer = f;
    reclaimowner = owner;
  }
  void* getreclaimowner() const { return reclaimowner; }
  void reclaim() const {
    if (reclaimer) reclaimer(reclaimowner);
  }

 private:
  RECLAIM reclaimer = nullptr;
  void* reclaimowner = nullptr;
  std::string current;
  Mount* mounts = nullptr;  // newest first
  std::string root;

  bool fullpath(const char* path, std::string& out) const;
  // The newest mount whose prefix covers a full logic path, or null.
  const Mount* covering(const std::string& full) const;
};

#endif
