// The description files that sysops keep in their areas: FILES.BBS, one
// entry a file, and DIR.BBS, whose first line names the area.
//
// FILES.BBS in the forms in use:
//
//   NAME.EXT   The description, after one or more blanks or tabs.
//              A continuation line starts with a blank or a tab,
//   +          or with "+" or "|" (after blanks or not).
//   -          A line starting "-", ";", "#", "=", "*" or a control byte
//              is a comment; so is an empty line.  Either ends the entry
//              before it, and continuation lines behind it belong to none.
//
// Names are compared without regard to letter case.  Lines end in LF or
// CR LF, and Ctrl-Z ends the file, as DOS editors leave it.
#ifndef FENWA_INDEXER_FILES_BBS_H_
#define FENWA_INDEXER_FILES_BBS_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Their names; in any letter case they are read as these and stay out of
// the index.
constexpr std::string_view kFilesBbsName = "FILES.BBS";
constexpr std::string_view kDirBbsName = "DIR.BBS";

// The description files of one directory by the names they have there
// ("files.bbs", say); empty when it has none.
struct DescriptionFiles {
  std::string FilesBbs;
  std::string DirBbs;
};

// A description file is read up to this many bytes: a huge one (a sparse
// 4 GB file, say) must not cost minutes of every run.
constexpr std::uint64_t kMaxDescriptionFileBytes = 16 << 20;

// Longest line kept; the rest of a longer one is dropped.
constexpr std::size_t kMaxFilesBbsLine = 512;
// Most description lines kept for one file: a description is a few lines,
// and a huge one must not cost memory for every file.
constexpr std::size_t kMaxDescriptionLines = 20;

struct FilesBbsEntry {
  std::string Name;
  // Its lines, each closed by LF, blanks trimmed and marks taken off: one
  // string, so that thousands of entries cost no allocation each.
  std::string Description;
  std::size_t Lines = 0;
};

class FilesBbsReader {
 public:
  FilesBbsReader() = default;
  ~FilesBbsReader();
  FilesBbsReader(const FilesBbsReader&) = delete;
  FilesBbsReader& operator=(const FilesBbsReader&) = delete;

  // False when there is no such file or it cannot be opened.
  bool open(const std::string& path);
  // The next entry; false at the end of the file.
  bool next(FilesBbsEntry* entry);

 private:
  bool read_line(std::string* line);
  bool take_line(std::string* line);
  bool fill();

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t read_ = 0;
  bool ended_ = false;
  std::string pending_;
  bool has_pending_ = false;
};

// A FILES.BBS or DIR.BBS at |path| opened for reading when it is a regular
// file of the area itself; nullptr otherwise.  Whoever may write in an
// area may plant a link there (to the settings with their passwords, which
// the file lists would publish), a FIFO or a device: none of them is read.
std::FILE* open_description_file(const std::string& path);

// The first line of the DIR.BBS at |path|, or |fallback| when there is
// none or it holds nothing that can be shown.
std::string area_heading(const std::string& path, const std::string& fallback);

#endif  // FENWA_INDEXER_FILES_BBS_H_
