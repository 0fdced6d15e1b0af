// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends. Its path ends with '/'.
#ifndef NYD_TEST_FILES_TEMPDIR_H
#define NYD_TEST_FILES_TEMPDIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "test_env.h"

class FilesTempDir {
 public:
  FilesTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nydfiles-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (testenv_mkdtemp(buf.data())) path = std::string(buf.data()) + "/";
  }
  ~FilesTempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  FilesTempDir(const FilesTempDir&) = delete;
  FilesTempDir& operator=(const FilesTempDir&) = delete;

  bool ok() const { return !path.empty(); }

  // The whole content of a file under the directory ("" when missing).
  std::string read(const std::string& name) const {
    std::ifstream in(path + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string path;
};

#endif
