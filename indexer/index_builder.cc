#include "index_builder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

#include "area_place.h"
#include "password_scope.h"
#include "base_dir.h"
#include "config.h"
#include "directory.h"
#include "file_lists.h"
#include "files_bbs.h"
#include "index_writer.h"
#include "list_reader.h"
#include "platform.h"
#include "process.h"
#include "settings.h"
#include "stamp_writer.h"
#include "text.h"
#include "version.h"

namespace {

// Longest line of the Alias-File; a longer one is refused whole.
constexpr std::size_t kMaxAliasLine = 252;

const char kFlagMarks[][16] = {"", " (Secured only)"};

// How a list ended.
enum class ListEnd { kEndOfFile, kEmptyLine, kReadError };

struct ListedLine {
  std::string Text;
  bool TooLong = false;
};

// A directory list, read whole before the first directory is searched:
// where a link leads can only be judged against every directory of both.
struct DirectoryList {
  const char* Role;  // its name in messages
  std::string Path;
  std::vector<ListedLine> Lines;
  ListEnd End = ListEnd::kEndOfFile;
};

struct BuilderState {
  IndexWriter Writer;
  Settings Options;
  std::unique_ptr<PasswordScope> Protection;  // of Options.Passwords
  AreaPlaces Areas;
  int DirectoryNumber = 1;
  int Secured = 0;
  // The magic names of the Alias-File, in capitals, as requests match them.
  std::set<std::string> AliasNames;
  // Only when the settings ask for file lists.
  std::unique_ptr<FileLists> Lists;
  // The open files of the directory being searched, for the lists.
  std::vector<ListedFile> AreaFiles;
};

void print_banner() {
  std::printf("KLTIDX V%s\n%s\nThis file is a part of FENWA.\n\n", kVersionText, kCreditLine);
}

void print_fatal(const char* text) { std::printf("*** FATAL ***: %s\n\n", text); }

// A fatal message of the list or index file at |path|, with the system's
// words for what went wrong.
void print_fatal_about(const char* text, const std::string& path, const std::string& error) {
  std::printf("*** FATAL ***: %s: %s: %s\n\n", text, printable(path).c_str(), error.c_str());
}

int report_write_failure(const IndexWriter& writer) {
  print_fatal_about("Could not write an index-file", writer.failed_path(), writer.failure());
  return kExitIndexFile;
}

ListEnd list_end(ListReader::Result result) {
  if (result == ListReader::kEmptyLine) return ListEnd::kEmptyLine;
  if (result == ListReader::kReadError) return ListEnd::kReadError;
  return ListEnd::kEndOfFile;
}

// The one line that tells the operator a list lost its last line.
void report_skipped_line(const ListReader& list, const char* role, const std::string& path) {
  if (!list.skipped_last_line()) return;
  std::printf("Skipped line %d of %s %s: the list ends before its line end.\n",
              list.line_number(), role, printable(path).c_str());
}

void add_magic_name(BuilderState& state, const std::string& line, bool too_long) {
  std::string_view name, target;
  const bool has_target = split_alias_line(line, &name, &target);
  if (too_long) {
    std::printf("Refused magic name %s: the line is longer than %zu characters.\n",
                printable(name).c_str(), kMaxAliasLine);
    return;
  }
  Refusal refusal = has_target ? state.Writer.write_magic_line(name, target) : Refusal::kNoTarget;
  if (refusal != Refusal::kNone) {
    std::printf("Refused magic name %s: %s.\n", printable(name).c_str(), refusal_text(refusal));
    return;
  }
  state.AliasNames.insert(to_capitals(name));
  std::printf("Magic %s", printable(name).c_str());
  std::printf(" in %s.\n", printable(target).c_str());
}

// Reads the Alias-File and writes its magic lines; the exit code when the
// run cannot go on, else kExitDone.
int add_magic_names(BuilderState& state, const std::string& path) {
  ListReader aliases(kMaxAliasLine);
  if (!aliases.open(path)) {
    print_fatal_about("Could not open Alias-File", path, aliases.error());
    return kExitListFile;
  }
  std::string line;
  bool too_long;
  ListReader::Result result;
  while ((result = aliases.next(&line, &too_long)) == ListReader::kLine) {
    add_magic_name(state, line, too_long);
    if (!state.Writer.ok()) return report_write_failure(state.Writer);
  }
  if (result == ListReader::kReadError) {
    print_fatal_about("Could not read Alias-File", path, aliases.error());
    return kExitListFile;
  }
  report_skipped_line(aliases, "Alias-File", path);
  return kExitDone;
}

// Reads a directory list whole into |list|; false, after its message, when
// it cannot be opened or read.
bool read_directory_list(DirectoryList* list) {
  ListReader reader(kMaxDirectoryPath);
  if (!reader.open(list->Path)) {
    print_fatal_about((std::string("Could not open ") + list->Role).c_str(), list->Path,
                      reader.error());
    return false;
  }
  ListedLine line;
  ListReader::Result result;
  while ((result = reader.next(&line.Text, &line.TooLong)) == ListReader::kLine)
    list->Lines.push_back(line);
  list->End = list_end(result);
  if (list->End == ListEnd::kReadError) {
    print_fatal_about((std::string("Could not read ") + list->Role).c_str(), list->Path,
                      reader.error());
    return false;
  }
  report_skipped_line(reader, list->Role, list->Path);
  return true;
}

void report_unopenable(const DirectoryList& list) {
  ListReader reader(kMaxDirectoryPath);
  if (!reader.open(list.Path))
    print_fatal_about((std::string("Could not open ") + list.Role).c_str(), list.Path,
                      reader.error());
}

bool is_bulletin_file(const std::string& name) { return name == kFilesBbsName || name == kDirBbsName; }

std::string directory_path(const std::string& line) {
  std::string path = line;
  if (path.empty() || path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  return path;
}

// Every directory of both lists, by the path it really has.  A directory
// that cannot be resolved holds no file that could be found.
void map_areas(const DirectoryList& list, bool secured, AreaPlaces* areas) {
  for (const ListedLine& line : list.Lines) {
    std::string real;
    if (!line.TooLong && platform::resolve_path(directory_path(line.Text), &real))
      areas->add(real, secured);
  }
}

// Where the directory searched as |path| really lies; a secured directory
// stays secured wherever it lies, and one that cannot be resolved now
// offers nothing to anyone but secured sessions.
AreaPlace place_of_area(const BuilderState& state, const std::string& path, std::string* real) {
  if (!platform::resolve_path(path, real)) real->clear();
  if (state.Secured || real->empty()) return AreaPlace::kSecured;
  const AreaPlace place = state.Areas.place_of_directory(*real);
  if (place == AreaPlace::kSecured)
    std::printf("Secured only: directory #%3d lies in a secured-only directory.\n",
                state.DirectoryNumber);
  return place;
}

// Whether the file found as |entry| in |path| goes into the index, and as
// a secured-only entry; false, after a console line, when it is refused.
// |real_link| is where a link leads, empty for a file that is no link.
bool judge_entry(const BuilderState& state, const std::string& path, AreaPlace area_place,
                 const platform::DirectoryEntry& entry, bool* secured, std::string* real_link) {
  *secured = area_place == AreaPlace::kSecured;
  real_link->clear();
  if (!entry.IsLink) return true;
  std::string& real = *real_link;
  if (!platform::resolve_path(path + entry.Name, &real)) return false;
  switch (state.Areas.place_of_file(real)) {
    case AreaPlace::kSecured:
      if (!*secured)
        std::printf("Secured only: %s in %s leads into a secured-only directory.\n",
                    printable(entry.Name).c_str(), printable(path).c_str());
      *secured = true;
      return true;
    case AreaPlace::kOpen:
      return true;
    case AreaPlace::kOutside:
      if (state.Options.LinksOutOfAreas) return true;
      std::printf("Refused file %s in %s: %s.\n", printable(entry.Name).c_str(),
                  printable(path).c_str(), refusal_text(Refusal::kLinkLeavesAreas));
      return false;
  }
  return false;
}

// Whether the processor asks a password for the file: a protected name in
// a public list would tell callers what to guess.
bool asks_password(const BuilderState& state, const std::string& path,
                   const std::string& real_area, const std::string& name,
                   const std::string& real_link) {
  const std::string capital_name = to_capitals(name);
  ProtectedFileQuery file;
  file.CapitalName = capital_name;
  file.Directory = path;
  file.RealArea = real_area;
  file.RealPath = real_link;
  return state.Protection->protects(file);
}

void add_files(BuilderState& state, const std::string& path) {
  std::string real_area, real_link;
  const AreaPlace area_place = place_of_area(state, path, &real_area);
  platform::DirectorySearch search(path);
  platform::DirectoryEntry entry;
  while (search.next(&entry)) {
    if (is_bulletin_file(entry.Name)) continue;
    bool secured;
    if (!judge_entry(state, path, area_place, entry, &secured, &real_link)) continue;
    Refusal refusal =
        state.Writer.write_file_line(entry.Name, state.DirectoryNumber, entry.Size, secured);
    if (refusal != Refusal::kNone)
      std::printf("Refused file %s in %s: %s.\n", printable(entry.Name).c_str(),
                  printable(path).c_str(), refusal_text(refusal));
    else if (state.Lists && !secured &&
             !asks_password(state, path, real_area, entry.Name, real_link))
      state.AreaFiles.push_back(
          ListedFile{entry.Name, to_capitals(entry.Name), entry.Size, entry.ModifiedTime, 0, 0});
    if (!state.Writer.ok()) return;
  }
}

// Puts the open files of the directory just searched into the lists.
void list_area(BuilderState& state, const std::string& path) {
  if (!state.Lists) return;
  state.Lists->add_directory(path, &state.AreaFiles);
  state.AreaFiles.clear();
}

void refuse_directory(BuilderState& state, const std::string& shown, Refusal refusal) {
  std::printf("Refused directory #%3d: %s: %s.\n", state.DirectoryNumber, shown.c_str(),
              refusal_text(refusal));
  state.Writer.write_placeholder_directory_line();
}

void add_directory(BuilderState& state, const ListedLine& line) {
  const std::string path = directory_path(line.Text);
  Refusal refusal = check_directory_entry(state.DirectoryNumber, path);
  if (line.TooLong) {
    refuse_directory(state, printable(line.Text) + "...", Refusal::kPathTooLong);
  } else if (refusal != Refusal::kNone) {
    refuse_directory(state, printable(path), refusal);
  } else {
    std::printf("Processing #%3d: %s%s\n", state.DirectoryNumber,
                printable(path + "*.*").c_str(), kFlagMarks[state.Secured]);
    add_files(state, path);
    state.Writer.write_directory_line(state.DirectoryNumber, path);
    list_area(state, path);
  }
  ++state.DirectoryNumber;
}

// Searches every directory of |list|; false when a write failed.
bool add_directories(BuilderState& state, const DirectoryList& list) {
  for (const ListedLine& line : list.Lines) {
    add_directory(state, line);
    if (!state.Writer.ok()) return false;
  }
  return true;
}

// The base directory and both index paths; false, with the reason on the
// console, when no index can be made there.
bool find_index_paths(const std::string* base_dir, std::string* names_path,
                      std::string* dirs_path) {
  if (!base_dir) {
    print_fatal("WQ is not set; it must name the base directory");
    return false;
  }
  *names_path = shared_file_path(*base_dir, kNameIndexFileName);
  *dirs_path = shared_file_path(*base_dir, kDirIndexFileName);
  if (names_path->size() > kMaxSharedPath || dirs_path->size() > kMaxSharedPath) {
    std::printf("*** FATAL ***: WQ is too long: the paths of the index files must fit %zu "
                "characters\n\n",
                kMaxSharedPath);
    return false;
  }
  return true;
}

// FENWA.SET, or the defaults without it; false, after the message, when it
// cannot be used: a half-read file could open what the operator closed.
bool load_settings(const std::string& base_dir, Settings* settings) {
  std::string problem;
  if (read_settings(shared_file_path(base_dir, kSettingsFileName), settings, &problem) !=
      SettingsReadResult::kBad)
    return true;
  std::printf("*** FATAL ***: Could not use the settings: %s\n\n", problem.c_str());
  return false;
}

// The node as the lists name it, from FENWA.CNF: its address and its
// sysop; empty when the file cannot be read.
std::string node_of_lists(const std::string& base_dir) {
  ConfigRecord config;
  const ConfigReadResult result =
      read_config(shared_file_path(base_dir, kConfigFileName), true, &config);
  if (result != ConfigReadResult::kRevision9 && result != ConfigReadResult::kRevision8)
    return std::string();
  const FidoAddress& a = config.OwnAddress;
  std::string node = format("%u:%u/%u", a.zone, a.net, a.node);
  if (a.point != 0) node += format(".%u", a.point);
  const std::string sysop = list_text(config.SysopName);
  if (!sysop.empty()) node += ", " + sysop;
  return node;
}

// Creates the temporary files of both lists; false, after the message,
// when that fails.
bool create_file_lists(BuilderState& state, const std::string& base_dir) {
  if (!state.Options.FileLists) return true;
  ListHeader header;
  header.Node = node_of_lists(base_dir);
  header.Now = static_cast<std::int64_t>(std::time(nullptr));
  header.NewFilesDays = state.Options.NewFilesDays;
  state.Lists = std::make_unique<FileLists>();
  if (state.Lists->create(shared_file_path(base_dir, kAllFilesListName),
                          shared_file_path(base_dir, kNewFilesListName), header))
    return true;
  print_fatal_about("Could not open an index-file", state.Lists->failed_path(),
                    state.Lists->failure());
  return false;
}

// Offers the lists under the names the settings give them, behind the
// magic lines of the Alias-File: an operator's own line of the same name
// stands first and wins.
void add_list_names(BuilderState& state, const std::vector<std::string>& names,
                    const std::string& list_path) {
  // The mailer sends the file by this path from its own directory.
  const std::string target = absolute_path(list_path);
  for (const std::string& name : names) {
    if (!state.AliasNames.insert(to_capitals(name)).second) continue;
    const Refusal refusal = state.Writer.write_magic_line(name, target);
    if (refusal != Refusal::kNone)
      std::printf("Refused magic name %s: %s.\n", printable(name).c_str(), refusal_text(refusal));
    else
      std::printf("Magic %s in %s.\n", printable(name).c_str(), printable(target).c_str());
  }
}

// Writes the new-files list and ends both; the exit code when that failed.
int finish_file_lists(BuilderState& state) {
  if (!state.Lists) return kExitDone;
  if (!state.Lists->finish()) {
    print_fatal_about("Could not write an index-file", state.Lists->failed_path(),
                      state.Lists->failure());
    return kExitIndexFile;
  }
  std::printf("Listed %llu files in %s, %llu of them in %s.\n",
              static_cast<unsigned long long>(state.Lists->all_count()),
              printable(state.Lists->all_path()).c_str(),
              static_cast<unsigned long long>(state.Lists->new_count()),
              printable(state.Lists->new_path()).c_str());
  return kExitDone;
}

// Puts the new files in the place of the old ones, framed by the stamp so
// that no reader pairs files of two runs.  Until the first rename nothing
// has changed; a rename that fails after it leaves the stamp odd, which
// readers refuse rather than mix two indexes.
int publish_index(BuilderState& state, const std::string& base_dir, long last_open_directory) {
  if (!state.Writer.sync()) return report_write_failure(state.Writer);
  const std::string stamp_path = shared_file_path(base_dir, kIndexStampFileName);
  StampWriter stamp(stamp_path);
  if (!stamp.begin_replacement(last_open_directory)) {
    print_fatal_about("Could not write an index-file", stamp_path, stamp.error());
    return kExitIndexFile;
  }
  if (!state.Writer.commit_directory_index()) {
    stamp.cancel_replacement();
    return report_write_failure(state.Writer);
  }
  if (!state.Writer.commit_name_index()) return report_write_failure(state.Writer);
  if (state.Lists && !state.Lists->commit()) {
    print_fatal_about("Could not write an index-file", state.Lists->failed_path(),
                      state.Lists->failure());
    return kExitIndexFile;
  }
  if (!stamp.complete_replacement()) {
    print_fatal_about("Could not write an index-file", stamp_path, stamp.error());
    return kExitIndexFile;
  }
  return kExitDone;
}

// The magic lines: the Alias-File's, then the lists'.  The exit code when
// the run cannot go on, else kExitDone.
int add_magic_lines(BuilderState& state, const std::string& alias_path,
                    const DirectoryList& open, const DirectoryList& secured) {
  const int code = add_magic_names(state, alias_path);
  if (code == kExitListFile) {
    // Every list that cannot be opened is named, each by its own path.
    report_unopenable(open);
    report_unopenable(secured);
  }
  if (code != kExitDone) return code;
  if (!state.Lists) return kExitDone;
  add_list_names(state, state.Options.AllFilesNames, state.Lists->all_path());
  add_list_names(state, state.Options.NewFilesNames, state.Lists->new_path());
  return state.Writer.ok() ? kExitDone : report_write_failure(state.Writer);
}

// Reads both directory lists, then searches their directories in order
// and ends the file lists after the open ones.  The exit code when the
// run cannot go on, else kExitDone.
int add_all_directories(BuilderState& state, DirectoryList* open, DirectoryList* secured,
                        long* last_open_directory) {
  // Both are tried, so that each bad list is named at once.
  const bool open_read = read_directory_list(open);
  const bool secured_read = read_directory_list(secured);
  if (!open_read || !secured_read) return kExitListFile;
  map_areas(*open, false, &state.Areas);
  map_areas(*secured, true, &state.Areas);

  if (!add_directories(state, *open)) return report_write_failure(state.Writer);
  if (open->End == ListEnd::kEndOfFile) std::printf("\nDone unsecure.\n");
  const int code = finish_file_lists(state);
  if (code != kExitDone) return code;
  *last_open_directory = std::min(state.DirectoryNumber - 1, kMaxDirectoryNumber);

  state.Secured = 1;
  return add_directories(state, *secured) ? kExitDone : report_write_failure(state.Writer);
}

}  // namespace

bool split_alias_line(std::string_view line, std::string_view* name, std::string_view* target) {
  const std::size_t blank = line.find(' ');
  *name = line.substr(0, blank);
  *target = std::string_view();
  if (blank == std::string_view::npos) return false;
  const std::size_t start = line.find_first_not_of(' ', blank);
  if (start != std::string_view::npos) *target = line.substr(start);
  return true;
}

int run_index_builder(int argc, char** argv) {
  print_banner();
  std::string base_dir;
  const bool have_base_dir = lookup_base_dir(&base_dir);
  if (argc != 4) {
    std::printf("Bad args.\n\nUsage: %s [Directory-file] [Alias-file] [Secure-Directory-File]\n\n",
                argv[0]);
    return kExitArguments;
  }
  std::string names_path, dirs_path;
  if (!find_index_paths(have_base_dir ? &base_dir : nullptr, &names_path, &dirs_path))
    return kExitIndexFile;

  BuilderState state;
  if (!load_settings(base_dir, &state.Options)) return kExitListFile;
  state.Protection = std::make_unique<PasswordScope>(state.Options.Passwords);
  if (!state.Writer.create(names_path, dirs_path)) {
    print_fatal_about("Could not open an index-file", state.Writer.failed_path(),
                      state.Writer.failure());
    return kExitIndexFile;
  }
  if (!create_file_lists(state, base_dir)) return kExitIndexFile;

  DirectoryList open{"Directory-File", argv[1], {}, ListEnd::kEndOfFile};
  DirectoryList secured{"Secure-Directory-File", argv[3], {}, ListEnd::kEndOfFile};
  int code = add_magic_lines(state, argv[2], open, secured);
  if (code != kExitDone) return code;
  long last_open_directory = 0;
  code = add_all_directories(state, &open, &secured, &last_open_directory);
  if (code != kExitDone) return code;
  const int published = publish_index(state, base_dir, last_open_directory);
  if (published == kExitDone && secured.End == ListEnd::kEndOfFile) std::printf("\n\nDone.\n\n");
  return published;
}
