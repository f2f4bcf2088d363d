// Files that readers must see whole or not at all: the indexes, the lists
// of files and the response list.  The part of creating the temporary file
// is each system's own (replacing_file-posix.cc, replacing_file-win32.cc);
// the rest is replacing_file.cc.
#ifndef FENWA_COMMON_REPLACING_FILE_H_
#define FENWA_COMMON_REPLACING_FILE_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// A file that replaces |path| whole or not at all: it is written under a
// private temporary name beside |path| and renamed over it by commit(), so
// that a reader sees the old file or the new one, never a part, and a link
// planted at |path| is replaced, not followed.  Readable by all, writable
// by the owner only.  Dropped unless committed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False when the temporary file cannot be made; error() says why.
  bool create(const std::string& path);
  std::FILE* file() const { return file_; }
  // Writes |bytes|; the first failure sticks and is reported by commit().
  void write(const char* bytes, std::size_t length);
  void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
  // Flushes, syncs and renames; false, the temporary file removed and
  // |path| untouched, when any write or these steps failed.
  bool commit();
  // Removes the temporary file; |path| stays as it was.
  void abandon();
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& temporary_path() const { return temporary_path_; }

 private:
  void fail();
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temporary_path_;
  std::string error_;
};

}  // namespace platform

#endif  // FENWA_COMMON_REPLACING_FILE_H_
