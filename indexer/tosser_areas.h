// The file areas of the tosser's configuration, in the fidoconfig format
// that husky's programs share:
//
//   # a comment, at the start of a line or behind a blank
//   FileAreaBaseDir /var/spool/ftn/files
//   FileArea NODEDIFF /var/spool/ftn/files/nodediff -d "Nodelist diffs"
//   FileArea PASSING  passthrough
//   include /etc/husky/fileareas
//
// Keywords are read in any letter case.  Only the file areas are taken,
// passthrough ones left out (their files are never kept); every other
// keyword belongs to other programs and is passed over.  What cannot be
// read safely is an error naming the file and the line: a conditional
// could select areas this reader cannot tell.
#ifndef FENWA_INDEXER_TOSSER_AREAS_H_
#define FENWA_INDEXER_TOSSER_AREAS_H_

#include <string>
#include <vector>

// How deep includes may nest below the file named in FENWA.SET.
constexpr int kMaxIncludeDepth = 8;

struct TosserArea {
  std::string Tag;   // as written
  std::string Path;  // the area's directory, as written
  std::string File;  // the file and line that define it, for messages
  int Line = 0;
};

struct TosserAreas {
  std::vector<TosserArea> Areas;  // in the order they are defined
  std::vector<std::string> Files;  // every file read, the first first
};

// Reads the configuration at |path| and the files it includes.  Empty
// when it was read whole, else what is wrong, "FILE line N: ..." or
// "FILE: ..." with the system's words.
std::string read_tosser_areas(const std::string& path, TosserAreas* areas);

#endif  // FENWA_INDEXER_TOSSER_AREAS_H_
