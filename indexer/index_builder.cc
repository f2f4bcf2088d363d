#include "index_builder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

#include "area_line.h"
#include "area_place.h"
#include "password_scope.h"
#include "base_dir.h"
#include "catalogue.h"
#include "config.h"
#include "directory.h"
#include "file_lists.h"
#include "file_status.h"
#include "files_bbs.h"
#include "index_writer.h"
#include "name_lookup.h"
#include "list_checks.h"
#include "reply_template.h"
#include "list_reader.h"
#include "platform.h"
#include "process.h"
#include "settings.h"
#include "nodelist_build.h"
#include "sources_record.h"
#include "stamp_writer.h"
#include "text.h"
#include "version.h"

namespace {

// Longest line of the Alias-File; a longer one is refused whole.
constexpr std::size_t kMaxAliasLine = 252;
// Longest line of a directory list: a path of kMaxDirectoryPath and its
// options behind a TAB.
constexpr std::size_t kMaxDirectoryListLine = 1024;

const char kFlagMarks[][16] = {"", " (Secured only)"};

// How a list ended.
enum class ListEnd { kEndOfFile, kEmptyLine, kReadError };

struct ListedLine {
  std::string Text;
  bool TooLong = false;
  int Number = 0;  // its line in the list, from 1
};

// One area of the index: the directory of a list line, or one of its
// subdirectories that the line reaches.
struct ListedArea {
  const ListedLine* Line = nullptr;
  std::string Path;  // closing separator included
  // Set when the area is refused: how the line is shown, and why.
  std::string RefusedShown, RefusedWhy;
  std::shared_ptr<const AreaLine> Options;
  int Level = 0;  // how far below the line's own directory
};

// A directory list, read whole before the first directory is searched:
// where a link leads can only be judged against every directory of both.
struct DirectoryList {
  const char* Role = "";  // its name in messages
  std::string Path;
  std::vector<ListedLine> Lines;
  ListEnd End = ListEnd::kEndOfFile;
  std::vector<ListedArea> Areas;  // in the order they are numbered
};

struct BuilderState {
  BuilderState(bool quiet, bool writing, std::int64_t run_start)
      : Out(quiet), Writing(writing), Sources(run_start) {}

  Console Out;
  // False for --check: the build's plan is made and its problems told,
  // and nothing is written.
  bool Writing;
  IndexWriter Writer;
  Settings Options;
  std::string SettingsPath;  // empty when there is no base directory to find it in
  // Where the file lists go; empty when there is no base directory.
  std::string AllFilesPath, NewFilesPath;
  std::string CataloguePath, CataloguePagePath;
  // What the run read, for the next --if-changed.
  SourcesRecord Sources;
  // What the Password lines of the settings found to protect.
  std::unique_ptr<PasswordUse> Protected;
  std::unique_ptr<PasswordScope> Protection;  // of Options.Passwords
  AreaPlaces Areas;
  int DirectoryNumber = 1;
  int Secured = 0;
  // The magic names of the Alias-File, in capitals, as requests match them.
  std::set<std::string> AliasNames;
  // Only when the settings ask for file lists and the run writes.
  std::unique_ptr<FileLists> Lists;
  // Only when the settings ask for the catalogue too.
  std::unique_ptr<Catalogue> Listing;
};

// A file of a directory as the plan takes it into the name index.
struct PlannedFile {
  std::string Name;
  std::uint64_t Size = 0;
  bool Secured = false;
};

// What the build makes of one line of a directory list: the entries of
// the name index and the open files the lists show, or a refusal, after
// whose placeholder the directories behind keep their numbers.
struct DirectoryPlan {
  std::string Path;  // closing separator included
  bool Refused = false;
  std::vector<PlannedFile> Files;
  std::vector<ListedFile> Listed;
  DescriptionFiles Descriptions;
  int LeftOut = 0;  // files the exclude masks leave out
};

void print_banner(const Console& out) {
  out.info(format("KLTIDX V%s\n%s\nThis file is a part of FENWA.\n\n", kVersionText, kCreditLine));
}

void print_fatal(Console& out, const char* text) {
  out.problem(format("*** FATAL ***: %s\n\n", text));
}

// A fatal message of the list or index file at |path|, with the system's
// words for what went wrong.
void print_fatal_about(Console& out, const std::string& text, const std::string& path,
                       const std::string& error) {
  out.problem(format("*** FATAL ***: %s: %s: %s\n\n", text.c_str(), printable(path).c_str(),
                     error.c_str()));
}

int report_write_failure(BuilderState& state) {
  print_fatal_about(state.Out, "Could not write an index-file", state.Writer.failed_path(),
                    state.Writer.failure());
  return kExitIndexFile;
}

ListEnd list_end(ListReader::Result result) {
  if (result == ListReader::kEmptyLine) return ListEnd::kEmptyLine;
  if (result == ListReader::kReadError) return ListEnd::kReadError;
  return ListEnd::kEndOfFile;
}

// The one line that tells the operator a list lost its last line.
void report_skipped_line(Console& out, const ListReader& list, const char* role,
                         const std::string& path) {
  if (!list.skipped_last_line()) return;
  out.problem(format("Skipped line %d of %s %s: the list ends before its line end.\n",
                     list.line_number(), role, printable(path).c_str()));
}

void check_magic_target(Console& out, const std::string& list, int number,
                        std::string_view target) {
  const std::string problem = magic_target_problem(std::string(target));
  if (!problem.empty()) out.warning(list, number, problem);
}

// Takes one line of the Alias-File into the plan and, when the run
// writes, into the index.
void add_magic_name(BuilderState& state, const std::string& list, int number,
                    const std::string& line, bool too_long) {
  std::string_view name, target;
  const bool has_target = split_alias_line(line, &name, &target);
  if (too_long) {
    state.Out.problem(format("Refused magic name %s: the line is longer than %zu characters.\n",
                             printable(name).c_str(), kMaxAliasLine));
    return;
  }
  Refusal refusal = has_target ? check_magic_entry(name, target) : Refusal::kNoTarget;
  if (refusal == Refusal::kNone && state.Writing) refusal = state.Writer.write_magic_line(name, target);
  if (refusal != Refusal::kNone) {
    state.Out.problem(format("Refused magic name %s: %s.\n", printable(name).c_str(),
                             refusal_text(refusal)));
    return;
  }
  state.AliasNames.insert(to_capitals(name));
  if (state.Protected) state.Protected->add_magic(name);
  state.Out.info(format("Magic %s in %s.\n", printable(name).c_str(), printable(target).c_str()));
  check_magic_target(state.Out, list, number, target);
}

// Reads the Alias-File into the plan and, when the run writes, into the
// index; the exit code when the run cannot go on, else kExitDone.
int add_magic_names(BuilderState& state, const std::string& path) {
  ListReader aliases(kMaxAliasLine);
  if (!aliases.open(path)) {
    print_fatal_about(state.Out, "Could not open Alias-File", path, aliases.error());
    return kExitListFile;
  }
  std::string line;
  bool too_long;
  ListReader::Result result;
  while ((result = aliases.next(&line, &too_long)) == ListReader::kLine) {
    add_magic_name(state, path, aliases.line_number(), line, too_long);
    if (!state.Writer.ok()) return report_write_failure(state);
  }
  if (result == ListReader::kReadError) {
    print_fatal_about(state.Out, "Could not read Alias-File", path, aliases.error());
    return kExitListFile;
  }
  report_skipped_line(state.Out, aliases, "Alias-File", path);
  return kExitDone;
}

// Reads a directory list whole into |list|; false, after its message, when
// it cannot be opened or read.
bool read_directory_list(Console& out, DirectoryList* list) {
  ListReader reader(kMaxDirectoryListLine);
  if (!reader.open(list->Path)) {
    print_fatal_about(out, std::string("Could not open ") + list->Role, list->Path,
                      reader.error());
    return false;
  }
  ListedLine line;
  ListReader::Result result;
  while ((result = reader.next(&line.Text, &line.TooLong)) == ListReader::kLine) {
    line.Number = reader.line_number();
    list->Lines.push_back(line);
  }
  list->End = list_end(result);
  if (list->End == ListEnd::kReadError) {
    print_fatal_about(out, std::string("Could not read ") + list->Role, list->Path,
                      reader.error());
    return false;
  }
  report_skipped_line(out, reader, list->Role, list->Path);
  return true;
}

void report_unopenable(Console& out, const DirectoryList& list) {
  ListReader reader(kMaxDirectoryListLine);
  if (!reader.open(list.Path))
    print_fatal_about(out, std::string("Could not open ") + list.Role, list.Path,
                      reader.error());
}

// Keeps the name a description file has in the directory; of two names for
// one file (files.bbs and FILES.BBS) the one in capitals, then the first
// in byte order, so that the choice never depends on the search.
void note_description_file(const std::string& name, std::string* kept) {
  if (kept->empty() || name == kFilesBbsName || name == kDirBbsName ||
      (*kept != kFilesBbsName && *kept != kDirBbsName && name < *kept))
    *kept = name;
}

// Whether the entry is a description file, which is never offered; one
// that is a link is not read either.
bool is_description_file(const platform::DirectoryEntry& entry, DescriptionFiles* found) {
  const bool files_bbs = is_files_bbs(entry.Name);
  if (!files_bbs && !is_dir_bbs(entry.Name)) return false;
  if (!entry.IsLink)
    note_description_file(entry.Name, files_bbs ? &found->FilesBbs : &found->DirBbs);
  return true;
}

std::string directory_path(const std::string& line) {
  std::string path = line;
  if (path.empty() || path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  return path;
}

// Every directory of both lists, by the path it really has.  A directory
// that cannot be resolved holds no file that could be found.
void map_areas(const DirectoryList& list, bool secured, AreaPlaces* areas) {
  for (const ListedArea& area : list.Areas) {
    std::string real;
    if (!area.RefusedWhy.empty()) continue;
    if (platform::resolve_path(area.Path, &real)) areas->add(real, secured);
  }
}

// The directories the directory index holds, as it writes them: the lines
// of both lists that are not refused.
std::vector<std::string> indexed_directories(const DirectoryList& open,
                                             const DirectoryList& secured) {
  std::vector<std::string> paths;
  int number = 1;
  for (const DirectoryList* list : {&open, &secured})
    for (const ListedArea& area : list->Areas) {
      if (area.RefusedWhy.empty() && check_directory_entry(number, area.Path) == Refusal::kNone)
        paths.push_back(area.Path);
      ++number;
    }
  return paths;
}

// Whether the whole of |text| names a directory.
bool names_directory(const std::string& text) {
  std::string bare = text;
  while (bare.size() > 1 && bare.back() == platform::kPathSeparator) bare.pop_back();
  return platform::file_status(bare).Kind == platform::FileKind::kDirectory;
}

// The area of a list line's own directory, with the options the line
// gives it; refused when they are wrong or the path too long.  A line
// whose whole text names a directory is that directory, TAB or not, as
// it was before lines took options.
ListedArea area_of_line(Console& out, const DirectoryList& list, const ListedLine& line) {
  ListedArea area;
  area.Line = &line;
  auto options = std::make_shared<AreaLine>();
  std::string problem = parse_area_line(line.Text, options.get());
  if (options->HasOptions && !line.TooLong && names_directory(line.Text)) {
    out.warning(list.Path, line.Number,
                printable(line.Text) +
                    " names a directory whose name holds a TAB: the whole line is its path, "
                    "and nothing behind the TAB is read as options");
    *options = AreaLine();
    options->Path = line.Text;
    problem.clear();
  }
  area.Path = directory_path(options->Path);
  if (options->Path.size() > kMaxDirectoryPath) {
    area.RefusedShown = printable(options->Path.substr(0, kMaxDirectoryPath)) + "...";
    area.RefusedWhy = refusal_text(Refusal::kPathTooLong);
  } else if (line.TooLong) {
    area.RefusedShown = printable(line.Text.substr(0, kMaxDirectoryPath)) + "...";
    area.RefusedWhy = format("the line is longer than %zu characters", kMaxDirectoryListLine);
  } else if (!problem.empty()) {
    area.RefusedShown = printable(line.Text);
    area.RefusedWhy = problem;
  }
  area.Options = std::move(options);
  return area;
}

// Walks the subdirectories a list line reaches, each an area of its own.
class AreaWalk {
 public:
  AreaWalk(BuilderState& state, const std::set<std::string>& listed)
      : state_(state), listed_(listed), reached_(listed) {}

  // Appends to |list| the areas below |root| in the order they are numbered:
  // each subdirectory, then the ones below it, in byte order of names.
  void add_areas_below(const ListedArea& root, DirectoryList* list) {
    list_ = list;
    walk(root, root.Path, 1);
  }

 private:
  void walk(const ListedArea& root, const std::string& directory, int level) {
    for (const platform::SubdirectoryEntry& sub : platform::list_subdirectories(directory)) {
      if (excluded_by(sub.Name, root.Options->Excludes)) continue;
      const std::string path = directory + sub.Name + platform::kPathSeparator;
      std::string real;
      // One with a line of its own is that line's area, with that line's
      // place; one reached before would be walked again, round a loop.
      if (!platform::resolve_path(path, &real) || listed_.count(real)) continue;
      if (sub.IsLink && !state_.Options.LinksOutOfAreas) {
        state_.Out.info(format("Skipped %s: it is a link, followed only with LinksOutOfAreas yes.\n",
                               printable(path).c_str()));
        continue;
      }
      if (!reached_.insert(real).second) continue;
      ListedArea area;
      area.Line = root.Line;
      area.Path = path;
      area.Options = root.Options;
      area.Level = level;
      list_->Areas.push_back(area);
      if (level < root.Options->Depth && path.size() <= kMaxDirectoryPath)
        walk(root, path, level + 1);
    }
  }

  BuilderState& state_;
  const std::set<std::string>& listed_;
  std::set<std::string> reached_;
  DirectoryList* list_ = nullptr;
};

// Turns the lines of both lists into their areas: each line's own
// directory, then the subdirectories it reaches.
void expand_areas(BuilderState& state, DirectoryList* open, DirectoryList* secured) {
  std::set<std::string> listed;
  std::vector<ListedArea> roots[2];
  int i = 0;
  for (const DirectoryList* list : {open, secured}) {
    for (const ListedLine& line : list->Lines) {
      roots[i].push_back(area_of_line(state.Out, *list, line));
      std::string real;
      if (roots[i].back().RefusedWhy.empty() && platform::resolve_path(roots[i].back().Path, &real))
        listed.insert(real);
    }
    ++i;
  }
  AreaWalk walk(state, listed);
  i = 0;
  for (DirectoryList* list : {open, secured}) {
    for (const ListedArea& root : roots[i]) {
      list->Areas.push_back(root);
      if (root.RefusedWhy.empty() && root.Options->Depth > 0) walk.add_areas_below(root, list);
    }
    ++i;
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
    state.Out.info(format("Secured only: directory #%3d lies in a secured-only directory.\n",
                          state.DirectoryNumber));
  return place;
}

// Whether the file found as |entry| in |path| goes into the index, and as
// a secured-only entry; false, after a console line, when it is refused.
// |real_link| is where a link leads, empty for a file that is no link.
bool judge_entry(BuilderState& state, const std::string& path, AreaPlace area_place,
                 const platform::DirectoryEntry& entry, bool* secured, std::string* real_link) {
  *secured = area_place == AreaPlace::kSecured;
  real_link->clear();
  if (!entry.IsLink) return true;
  std::string& real = *real_link;
  if (!platform::resolve_path(path + entry.Name, &real)) return false;
  switch (state.Areas.place_of_file(real)) {
    case AreaPlace::kSecured:
      if (!*secured)
        state.Out.info(format("Secured only: %s in %s leads into a secured-only directory.\n",
                              printable(entry.Name).c_str(), printable(path).c_str()));
      *secured = true;
      return true;
    case AreaPlace::kOpen:
      return true;
    case AreaPlace::kOutside:
      if (state.Options.LinksOutOfAreas) return true;
      state.Out.problem(format("Refused file %s in %s: %s.\n", printable(entry.Name).c_str(),
                               printable(path).c_str(), refusal_text(Refusal::kLinkLeavesAreas)));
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

// Plans the files of the directory at |path|: each entry judged as the
// index and the lists take it, the refused ones told.
void plan_files(BuilderState& state, const AreaLine& options, DirectoryPlan* plan) {
  const std::string& path = plan->Path;
  std::string real_area, real_link;
  const AreaPlace area_place = place_of_area(state, path, &real_area);
  platform::DirectorySearch search(path);
  platform::DirectoryEntry entry;
  while (search.next(&entry)) {
    if (is_description_file(entry, &plan->Descriptions)) continue;
    if (excluded_by(entry.Name, options.Excludes)) {
      ++plan->LeftOut;
      continue;
    }
    bool secured;
    if (!judge_entry(state, path, area_place, entry, &secured, &real_link)) continue;
    const Refusal refusal = check_file_entry(entry.Name, state.DirectoryNumber, entry.Size);
    if (refusal != Refusal::kNone) {
      state.Out.problem(format("Refused file %s in %s: %s.\n", printable(entry.Name).c_str(),
                               printable(path).c_str(), refusal_text(refusal)));
      continue;
    }
    if (state.Protected) state.Protected->add_file(entry.Name);
    plan->Files.push_back(PlannedFile{entry.Name, entry.Size, secured});
    // A protected name in a public list would tell callers what to guess.
    if (state.Options.FileLists && !secured &&
        !asks_password(state, path, real_area, entry.Name, real_link))
      plan->Listed.push_back(
          ListedFile{entry.Name, to_capitals(entry.Name), entry.Size, entry.ModifiedTime, 0, 0});
  }
}

// The description file |name| of the directory at |path|, which the lists
// are to read: noted for the next --if-changed, and a warning when only a
// part of it is read.
void check_description_file(BuilderState& state, const std::string& path, const std::string& name) {
  if (name.empty()) return;
  state.Sources.add_status(path + name);
  const std::string problem =
      description_file_problem(platform::file_status(path + name).Size);
  if (!problem.empty()) state.Out.warning(path + name, problem);
}

void refuse_directory(BuilderState& state, const std::string& shown, const std::string& why,
                      DirectoryPlan* plan) {
  state.Out.problem(format("Refused directory #%3d: %s: %s.\n", state.DirectoryNumber,
                           shown.c_str(), why.c_str()));
  plan->Refused = true;
}

// Whether a directory that holds no file has subdirectories that the
// masks let in, which a deeper depth= would have made areas.
bool has_subdirectories_left(const std::string& path, const AreaLine& options) {
  for (const platform::SubdirectoryEntry& sub : platform::list_subdirectories(path))
    if (!excluded_by(sub.Name, options.Excludes)) return true;
  return false;
}

// What a line's options leave out that looks unintended: an area with
// files of which the masks leave none, or an empty one at the depth limit
// whose subdirectories the depth leaves out.
void check_left_out(BuilderState& state, const DirectoryList& list, const ListedArea& area,
                    const DirectoryPlan& plan) {
  const AreaLine& options = *area.Options;
  if (!options.HasOptions || !plan.Files.empty()) return;
  if (plan.LeftOut > 0) {
    state.Out.warning(list.Path, area.Line->Number,
                      format("the exclude masks leave %s no file (they leave out %d)",
                             printable(plan.Path).c_str(), plan.LeftOut));
  } else if (area.Level == options.Depth && has_subdirectories_left(plan.Path, options)) {
    state.Out.warning(list.Path, area.Line->Number,
                      format("%s holds no file, and depth=%d leaves out its subdirectories",
                             printable(plan.Path).c_str(), options.Depth));
  }
}

// What the build makes of |area| of |list|, with every finding told on
// the way; the directory is searched, nothing is written.
DirectoryPlan plan_directory(BuilderState& state, const DirectoryList& list,
                             const ListedArea& area) {
  DirectoryPlan plan;
  plan.Path = area.Path;
  const Refusal refusal = check_directory_entry(state.DirectoryNumber, plan.Path);
  if (!area.RefusedWhy.empty()) {
    refuse_directory(state, area.RefusedShown, area.RefusedWhy, &plan);
  } else if (refusal != Refusal::kNone) {
    refuse_directory(state, printable(plan.Path), refusal_text(refusal), &plan);
  } else {
    state.Out.info(format("Processing #%3d: %s%s\n", state.DirectoryNumber,
                          printable(plan.Path + "*.*").c_str(), kFlagMarks[state.Secured]));
    const std::string problem = directory_problem(plan.Path);
    if (!problem.empty()) state.Out.warning(list.Path, area.Line->Number, problem);
    // Taken before the search: a file added meanwhile changes it again.
    state.Sources.add_status(plan.Path);
    plan_files(state, *area.Options, &plan);
    check_left_out(state, list, area, plan);
    if (!plan.Listed.empty()) {
      check_description_file(state, plan.Path, plan.Descriptions.FilesBbs);
      check_description_file(state, plan.Path, plan.Descriptions.DirBbs);
    }
  }
  return plan;
}

// Writes the plan of the directory with the current number.
void write_directory(BuilderState& state, DirectoryPlan& plan) {
  if (plan.Refused) {
    state.Writer.write_placeholder_directory_line();
    return;
  }
  for (const PlannedFile& file : plan.Files) {
    // Judged by the same rule in the plan: a refusal here is a fault of
    // the program, and still never a broken line.
    const Refusal refusal =
        state.Writer.write_file_line(file.Name, state.DirectoryNumber, file.Size, file.Secured);
    if (refusal != Refusal::kNone)
      state.Out.problem(format("Refused file %s in %s: %s.\n", printable(file.Name).c_str(),
                               printable(plan.Path).c_str(), refusal_text(refusal)));
  }
  state.Writer.write_directory_line(state.DirectoryNumber, plan.Path);
  if (state.Lists) state.Lists->add_directory(plan.Path, plan.Descriptions, &plan.Listed);
}

// Plans every directory of |list| and, when the run writes, writes each
// plan; false when a write failed.
bool add_directories(BuilderState& state, const DirectoryList& list) {
  for (const ListedArea& area : list.Areas) {
    DirectoryPlan plan = plan_directory(state, list, area);
    if (state.Writing) {
      write_directory(state, plan);
      if (!state.Writer.ok()) return false;
    }
    ++state.DirectoryNumber;
  }
  return true;
}

// The base directory and both index paths; false, with the reason on the
// console, when no index can be made there.
bool find_index_paths(Console& out, const std::string* base_dir, std::string* names_path,
                      std::string* dirs_path) {
  if (!base_dir) {
    print_fatal(out, "WQ is not set; it must name the base directory");
    return false;
  }
  *names_path = shared_file_path(*base_dir, kNameIndexFileName);
  *dirs_path = shared_file_path(*base_dir, kDirIndexFileName);
  if (names_path->size() > kMaxSharedPath || dirs_path->size() > kMaxSharedPath) {
    out.problem(format("*** FATAL ***: WQ is too long: the paths of the index files must fit %zu "
                       "characters\n\n",
                       kMaxSharedPath));
    return false;
  }
  return true;
}

// FENWA.SET, or the defaults without it; false, after the message, when it
// cannot be used: a half-read file could open what the operator closed.
bool load_settings(Console& out, const std::string& path, Settings* settings) {
  std::string problem;
  if (read_settings(path, settings, &problem) != SettingsReadResult::kBad) return true;
  out.problem(format("*** FATAL ***: Could not use the settings: %s\n\n", problem.c_str()));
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

// Creates the temporary files of the catalogue, when the settings ask for
// it; false, after the message, when that fails.
bool create_catalogue(BuilderState& state, const ListHeader& header) {
  if (!state.Options.Catalogue) return true;
  Console& out = state.Out;
  state.Listing = std::make_unique<Catalogue>(
      state.CataloguePath, state.CataloguePagePath,
      [&out](const std::string& path, const std::string& text) { out.warning(path, text); });
  if (!state.Listing->create(header.Node, header.Now)) {
    print_fatal_about(state.Out, "Could not open an index-file", state.Listing->failed_path(),
                      state.Listing->failure());
    return false;
  }
  state.Lists->set_catalogue(state.Listing.get());
  return true;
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
  if (!state.Lists->create(state.AllFilesPath, state.NewFilesPath, header)) {
    print_fatal_about(state.Out, "Could not open an index-file", state.Lists->failed_path(),
                      state.Lists->failure());
    return false;
  }
  return create_catalogue(state, header);
}

// Offers the lists under the names the settings give them, behind the
// magic lines of the Alias-File: an operator's own line of the same name
// stands first and wins.
void add_list_names(BuilderState& state, const std::vector<std::string>& names,
                    const std::string& list_path) {
  // The mailer sends the file by this path from its own directory.
  const std::string target = absolute_path(list_path);
  for (const std::string& name : names) {
    if (state.Protected) state.Protected->add_magic(name);
    if (!state.AliasNames.insert(to_capitals(name)).second) continue;
    Refusal refusal = check_magic_entry(name, target);
    if (refusal == Refusal::kNone && state.Writing)
      refusal = state.Writer.write_magic_line(name, target);
    if (refusal != Refusal::kNone)
      state.Out.problem(format("Refused magic name %s: %s.\n", printable(name).c_str(),
                               refusal_text(refusal)));
    else
      state.Out.info(
          format("Magic %s in %s.\n", printable(name).c_str(), printable(target).c_str()));
  }
}

// Ends the catalogue; the exit code when that failed.
int finish_catalogue(BuilderState& state) {
  Catalogue* listing = state.Listing.get();
  if (!listing) return kExitDone;
  if (!listing->finish()) {
    print_fatal_about(state.Out, "Could not write an index-file", listing->failed_path(),
                      listing->failure());
    return kExitIndexFile;
  }
  state.Out.info(format("Catalogued %llu files in %s: %llu summed, %llu sums kept.\n",
                        static_cast<unsigned long long>(listing->count()),
                        printable(state.CataloguePath).c_str(),
                        static_cast<unsigned long long>(listing->summed()),
                        static_cast<unsigned long long>(listing->reused())));
  return kExitDone;
}

// Writes the new-files list and ends both; the exit code when that failed.
int finish_file_lists(BuilderState& state) {
  if (!state.Lists) return kExitDone;
  if (!state.Lists->finish()) {
    print_fatal_about(state.Out, "Could not write an index-file", state.Lists->failed_path(),
                      state.Lists->failure());
    return kExitIndexFile;
  }
  state.Out.info(format("Listed %llu files in %s, %llu of them in %s.\n",
                        static_cast<unsigned long long>(state.Lists->all_count()),
                        printable(state.Lists->all_path()).c_str(),
                        static_cast<unsigned long long>(state.Lists->new_count()),
                        printable(state.Lists->new_path()).c_str()));
  return finish_catalogue(state);
}

// Records what this complete index was built from.  The index is in place
// already: a record that cannot be written only makes the next
// --if-changed build again.
void record_sources(BuilderState& state, const std::string& base_dir, std::uint64_t generation) {
  const std::string path = shared_file_path(base_dir, kSourcesFileName);
  platform::ReplacingFile file;
  std::string error;
  if (create_replacing_file(path, &file, &error)) {
    file.write(state.Sources.encode(generation));
    if (file.commit()) return;
    error = file.error();
  }
  state.Out.warning(path, "could not be written: " + error +
                              "; the next run with --if-changed builds the index again");
}

// Puts the new files in the place of the old ones, framed by the stamp so
// that no reader pairs files of two runs.  Until the first rename nothing
// has changed; a rename that fails after it leaves the stamp odd, which
// readers refuse rather than mix two indexes.
int publish_index(BuilderState& state, const std::string& base_dir, long last_open_directory) {
  const std::string stamp_path = shared_file_path(base_dir, kIndexStampFileName);
  StampWriter stamp(stamp_path);
  if (!state.Writer.sync(stamp.next_complete_generation())) return report_write_failure(state);
  if (!stamp.begin_replacement(last_open_directory)) {
    print_fatal_about(state.Out, "Could not write an index-file", stamp_path, stamp.error());
    return kExitIndexFile;
  }
  if (!state.Writer.commit_directory_index()) {
    stamp.cancel_replacement();
    return report_write_failure(state);
  }
  if (!state.Writer.commit_name_index()) return report_write_failure(state);
  if (state.Lists && !state.Lists->commit()) {
    print_fatal_about(state.Out, "Could not write an index-file", state.Lists->failed_path(),
                      state.Lists->failure());
    return kExitIndexFile;
  }
  if (state.Listing && !state.Listing->commit()) {
    print_fatal_about(state.Out, "Could not write an index-file", state.Listing->failed_path(),
                      state.Listing->failure());
    return kExitIndexFile;
  }
  if (!stamp.complete_replacement()) {
    print_fatal_about(state.Out, "Could not write an index-file", stamp_path, stamp.error());
    return kExitIndexFile;
  }
  record_sources(state, base_dir, stamp.generation());
  return kExitDone;
}

// The magic lines: the Alias-File's, then the lists'.  The exit code when
// the run cannot go on, else kExitDone; a check goes on to name what else
// it finds.
int add_magic_lines(BuilderState& state, const std::string& alias_path,
                    const DirectoryList& open, const DirectoryList& secured) {
  const int code = add_magic_names(state, alias_path);
  if (code == kExitListFile && state.Writing) {
    // Every list that cannot be opened is named, each by its own path.
    report_unopenable(state.Out, open);
    report_unopenable(state.Out, secured);
  }
  if (code != kExitDone && state.Writing) return code;
  if (!state.Options.FileLists || state.AllFilesPath.empty()) return kExitDone;
  add_list_names(state, state.Options.AllFilesNames, state.AllFilesPath);
  add_list_names(state, state.Options.NewFilesNames, state.NewFilesPath);
  return state.Writer.ok() ? kExitDone : report_write_failure(state);
}

// An Area line that names none of the directories of the index makes the
// settings unusable, as a bad line does, here and in the request
// processor alike: what it was meant to protect cannot be told, so no
// list may show it and no request is answered.  False, after the
// message, when there is one.
bool check_password_areas(BuilderState& state, const DirectoryList& open,
                          const DirectoryList& secured) {
  const PasswordRule* unlisted =
      first_unlisted_area(*state.Protection, indexed_directories(open, secured));
  if (!unlisted) return true;
  state.Out.problem(format("*** FATAL ***: Could not use the settings: %s line %d: %s\n\n",
                           printable(state.SettingsPath).c_str(), unlisted->Line,
                           protects_nothing_text(*unlisted).c_str()));
  return false;
}

// Reads both directory lists, then plans their directories in order, and
// when the run writes, writes each plan and ends the file lists after the
// open ones.  The exit code when the run cannot go on, else kExitDone.
int add_all_directories(BuilderState& state, DirectoryList* open, DirectoryList* secured,
                        long* last_open_directory) {
  // Both are tried, so that each bad list is named at once.
  const bool open_read = read_directory_list(state.Out, open);
  const bool secured_read = read_directory_list(state.Out, secured);
  if (!open_read || !secured_read) return kExitListFile;
  expand_areas(state, open, secured);
  map_areas(*open, false, &state.Areas);
  map_areas(*secured, true, &state.Areas);
  if (!check_password_areas(state, *open, *secured) && state.Writing) return kExitListFile;

  if (!add_directories(state, *open)) return report_write_failure(state);
  if (open->End == ListEnd::kEndOfFile) state.Out.info("\nDone unsecure.\n");
  const int code = finish_file_lists(state);
  if (code != kExitDone) return code;
  *last_open_directory = std::min(state.DirectoryNumber - 1, kMaxDirectoryNumber);

  state.Secured = 1;
  return add_directories(state, *secured) ? kExitDone : report_write_failure(state);
}

// One warning for each File or Magic line of the settings that protects
// nothing.
void warn_of_idle_passwords(BuilderState& state) {
  if (!state.Protected) return;
  for (const auto& problem : state.Protected->problems())
    state.Out.warning(state.SettingsPath, problem.first, problem.second);
}

// The settings and what they protect; false, after the message, when the
// settings cannot be used.  A check goes on with what was read.
bool take_settings(BuilderState& state, const std::string& base_dir) {
  bool usable = true;
  if (!base_dir.empty()) {
    state.SettingsPath = shared_file_path(base_dir, kSettingsFileName);
    state.AllFilesPath = shared_file_path(base_dir, kAllFilesListName);
    state.NewFilesPath = shared_file_path(base_dir, kNewFilesListName);
    state.CataloguePath = shared_file_path(base_dir, kCatalogueName);
    state.CataloguePagePath = shared_file_path(base_dir, kCataloguePageName);
    usable = load_settings(state.Out, state.SettingsPath, &state.Options);
    if (usable && state.Options.Catalogue && !state.Options.FileLists)
      state.Out.warning(state.SettingsPath,
                        "Catalogue yes writes no catalogue while FileLists is no: the "
                        "catalogue lists the files of the lists");
  }
  state.Protection = std::make_unique<PasswordScope>(state.Options.Passwords);
  if (!state.Options.Passwords.empty())
    state.Protected = std::make_unique<PasswordUse>(*state.Protection);
  return usable;
}

// The plan of the whole index, from the magic lines to the warnings of
// the passwords, each directory written as soon as it is planned when the
// run writes.  The exit code when the run cannot go on, else kExitDone.
int plan_index(BuilderState& state, const std::vector<std::string>& lists,
               DirectoryList* secured, long* last_open_directory) {
  DirectoryList open{"Directory-File", lists[0], {}, ListEnd::kEndOfFile, {}};
  *secured = DirectoryList{"Secure-Directory-File", lists[2], {}, ListEnd::kEndOfFile, {}};
  int code = add_magic_lines(state, lists[1], open, *secured);
  if (code != kExitDone) return code;
  code = add_all_directories(state, &open, secured, last_open_directory);
  if (code != kExitDone) return code;
  warn_of_idle_passwords(state);
  return kExitDone;
}

// What the command line asks for.
struct Invocation {
  bool Check = false;
  bool IfChanged = false;
  bool Quiet = false;
  std::vector<std::string> Lists;  // Directory-File, Alias-File, Secure-Directory-File
};

bool parse_invocation(int argc, char** argv, Invocation* invocation) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check")
      invocation->Check = true;
    else if (arg == "--if-changed")
      invocation->IfChanged = true;
    else if (arg == "--quiet")
      invocation->Quiet = true;
    else
      break;
  }
  for (; i < argc; ++i) invocation->Lists.push_back(argv[i]);
  return invocation->Lists.size() == 3 && !(invocation->Check && invocation->IfChanged);
}

// The whole run of a build: the exit code.
int build_index(BuilderState& state, const std::string& base_dir, const Invocation& invocation) {
  std::string names_path, dirs_path;
  if (!find_index_paths(state.Out, &base_dir, &names_path, &dirs_path)) return kExitIndexFile;
  const std::vector<std::string>& lists = invocation.Lists;
  // Taken before any of them is read: a change meanwhile shows next time.
  for (const std::string& list : lists) state.Sources.add_list(list);
  state.Sources.add_bytes(shared_file_path(base_dir, kSettingsFileName));
  state.Sources.add_bytes(shared_file_path(base_dir, kConfigFileName));

  if (!take_settings(state, base_dir)) return kExitListFile;
  if (!state.Writer.create(names_path, dirs_path,
                           shared_file_path(base_dir, kNameLookupFileName))) {
    print_fatal_about(state.Out, "Could not open an index-file", state.Writer.failed_path(),
                      state.Writer.failure());
    return kExitIndexFile;
  }
  if (!create_file_lists(state, base_dir)) return kExitIndexFile;

  DirectoryList secured;
  long last_open_directory = 0;
  const int code = plan_index(state, lists, &secured, &last_open_directory);
  if (code != kExitDone) return code;
  if (!state.Options.Nodelist.empty() &&
      !build_nodelist_lookup(state.Out, state.Options.Nodelist, base_dir, &state.Sources))
    return kExitIndexFile;
  const int published = publish_index(state, base_dir, last_open_directory);
  if (published == kExitDone && secured.End == ListEnd::kEndOfFile) state.Out.info("\n\nDone.\n\n");
  return published;
}

// The reply templates that Reply lines of the settings choose: each fault
// that would end the processor's run, with the template's file and line.
void check_reply_templates(BuilderState& state, const std::string& base_dir) {
  if (base_dir.empty()) return;
  for (const ReplyRule& rule : state.Options.Callers.Replies) {
    ReplyTemplate words;
    std::string problem;
    if (!read_reply_template(reply_template_path(base_dir, rule.File), &words, &problem))
      state.Out.warning(state.SettingsPath, rule.Line, "Reply template " + printable(problem));
  }
}

// --check: the build's plan, made as a build makes it, with every finding
// and refusal a build would print, and nothing written.
int check_lists(const Invocation& invocation) {
  BuilderState state(true, false, static_cast<std::int64_t>(std::time(nullptr)));
  std::string base_dir;
  if (!lookup_base_dir(&base_dir)) {
    print_fatal(state.Out, "WQ is not set; it must name the base directory");
    base_dir.clear();
  }
  take_settings(state, base_dir);
  check_reply_templates(state, base_dir);
  DirectoryList secured;
  long last_open_directory = 0;
  plan_index(state, invocation.Lists, &secured, &last_open_directory);
  if (!state.Options.Nodelist.empty()) check_nodelist(state.Out, state.Options.Nodelist);
  const int findings = state.Out.findings();
  if (findings == 0) {
    std::printf("No problems found.\n");
    return kExitDone;
  }
  std::printf("%d problem%s found.\n", findings, findings == 1 ? "" : "s");
  return kExitCheckFound;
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
  Invocation invocation;
  const bool usable = parse_invocation(argc, argv, &invocation);
  if (usable && invocation.Check) return check_lists(invocation);

  BuilderState state(invocation.Quiet && usable, true,
                     static_cast<std::int64_t>(std::time(nullptr)));
  std::string base_dir;
  const bool have_base_dir = lookup_base_dir(&base_dir);
  if (usable && invocation.IfChanged && have_base_dir) {
    const std::string reason = reason_to_rebuild(
        shared_file_path(base_dir, kSourcesFileName),
        shared_file_path(base_dir, kIndexStampFileName), invocation.Lists,
        {shared_file_path(base_dir, kSettingsFileName),
         shared_file_path(base_dir, kConfigFileName)});
    if (reason.empty()) {
      state.Out.info("The index is current: nothing it is built from has changed.\n");
      return kExitDone;
    }
    state.Out.info("Building the index: " + reason + ".\n");
  }
  print_banner(state.Out);
  if (!usable) {
    std::printf("Bad args.\n\nUsage: %s [--check | --if-changed] [--quiet] [Directory-file] "
                "[Alias-file] [Secure-Directory-File]\n\n",
                argv[0]);
    return kExitArguments;
  }
  if (!have_base_dir) {
    print_fatal(state.Out, "WQ is not set; it must name the base directory");
    return kExitIndexFile;
  }
  return build_index(state, base_dir, invocation);
}
