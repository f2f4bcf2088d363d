#include "index_builder.h"

#include <cstdio>

#include "base_dir.h"
#include "index_writer.h"
#include "list_reader.h"
#include "platform.h"
#include "text.h"
#include "version.h"

namespace {

// Longest line of the Alias-File; a longer one is refused whole.
constexpr std::size_t kMaxAliasLine = 252;

const char kFlagMarks[][16] = {"", " (Secured only)"};

struct BuilderState {
  IndexWriter Writer;
  int DirectoryNumber = 1;
  int Secured = 0;
};

// How a list ended.
enum class ListEnd { kEndOfFile, kEmptyLine, kReadError, kWriteError };

void print_banner() {
  std::printf("KLTIDX V%s\n%s\nThis file is a part of FENWA.\n\n", kVersionText, kCreditLine);
}

void print_fatal(const char* text) { std::printf("*** FATAL ***: %s\n\n", text); }

int report_write_failure(const IndexWriter& writer) {
  std::printf("*** FATAL ***: Could not write an index-file: %s: %s\n\n",
              printable(writer.failed_path()).c_str(), writer.failure().c_str());
  return kExitIndexFile;
}

// Ends the run with |code|, everything written so far on the disk; a
// write that failed on the way overrides the code.
int finish(BuilderState& state, int code) {
  if (!state.Writer.close()) return report_write_failure(state.Writer);
  return code;
}

int stop_at_list(BuilderState& state, ListEnd end, const char* list_name) {
  if (end == ListEnd::kWriteError) return finish(state, kExitIndexFile);
  std::printf("*** FATAL ***: Could not read %s\n\n", list_name);
  return finish(state, kExitListFile);
}

ListEnd list_end(ListReader::Result result) {
  if (result == ListReader::kEmptyLine) return ListEnd::kEmptyLine;
  if (result == ListReader::kReadError) return ListEnd::kReadError;
  return ListEnd::kEndOfFile;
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
  std::printf("Magic %s", printable(name).c_str());
  std::printf(" in %s.\n", printable(target).c_str());
}

bool is_bulletin_file(const std::string& name) { return name == "FILES.BBS" || name == "DIR.BBS"; }

void add_files(BuilderState& state, const std::string& path) {
  platform::DirectorySearch search(path);
  platform::DirectoryEntry entry;
  while (search.next(&entry)) {
    if (is_bulletin_file(entry.Name)) continue;
    Refusal refusal =
        state.Writer.write_file_line(entry.Name, state.DirectoryNumber, entry.Size, state.Secured);
    if (refusal != Refusal::kNone)
      std::printf("Refused file %s in %s: %s.\n", printable(entry.Name).c_str(),
                  printable(path).c_str(), refusal_text(refusal));
    if (!state.Writer.ok()) return;
  }
}

void refuse_directory(BuilderState& state, const std::string& shown, Refusal refusal) {
  std::printf("Refused directory #%3d: %s: %s.\n", state.DirectoryNumber, shown.c_str(),
              refusal_text(refusal));
  state.Writer.write_placeholder_directory_line();
}

void add_directory(BuilderState& state, const std::string& line, bool too_long) {
  std::string path = line;
  if (path.empty() || path.back() != platform::kPathSeparator) path += platform::kPathSeparator;
  Refusal refusal = check_directory_entry(state.DirectoryNumber, path);
  if (too_long) {
    refuse_directory(state, printable(line) + "...", Refusal::kPathTooLong);
  } else if (refusal != Refusal::kNone) {
    refuse_directory(state, printable(path), refusal);
  } else {
    std::printf("Processing #%3d: %s%s\n", state.DirectoryNumber,
                printable(path + "*.*").c_str(), kFlagMarks[state.Secured]);
    add_files(state, path);
    state.Writer.write_directory_line(state.DirectoryNumber, path);
  }
  ++state.DirectoryNumber;
}

// Hands every line of |list| to |add_line| until the list ends or a write
// to the index fails.
ListEnd add_lines(BuilderState& state, ListReader& list,
                  void (*add_line)(BuilderState&, const std::string&, bool)) {
  std::string line;
  bool too_long;
  ListReader::Result result;
  while ((result = list.next(&line, &too_long)) == ListReader::kLine) {
    add_line(state, line, too_long);
    if (!state.Writer.ok()) return ListEnd::kWriteError;
  }
  return list_end(result);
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
  if (!state.Writer.create(names_path, dirs_path)) {
    print_fatal("Could not open an index-file");
    return finish(state, kExitIndexFile);
  }

  ListReader aliases(kMaxAliasLine);
  if (!aliases.open(argv[2])) {
    print_fatal("Could not open Alias-File");
    return finish(state, kExitListFile);
  }
  ListEnd end = add_lines(state, aliases, add_magic_name);
  if (end == ListEnd::kReadError || end == ListEnd::kWriteError)
    return stop_at_list(state, end, "Alias-File");
  aliases.close();

  ListReader directories(kMaxDirectoryPath);
  if (!directories.open(argv[1])) {
    print_fatal("Could not open Directory-File");
    return finish(state, kExitListFile);
  }
  end = add_lines(state, directories, add_directory);
  if (end == ListEnd::kReadError || end == ListEnd::kWriteError)
    return stop_at_list(state, end, "Directory-File");
  if (end == ListEnd::kEndOfFile) std::printf("\nDone unsecure.\n");
  directories.close();

  state.Secured = 1;
  ListReader secured(kMaxDirectoryPath);
  if (!secured.open(argv[3])) {
    print_fatal("Could not open Secure-Directory-File");
    return finish(state, kExitListFile);
  }
  end = add_lines(state, secured, add_directory);
  if (end == ListEnd::kReadError || end == ListEnd::kWriteError)
    return stop_at_list(state, end, "Secure-Directory-File");
  secured.close();
  const int code = finish(state, kExitDone);
  if (code == kExitDone && end == ListEnd::kEndOfFile) std::printf("\n\nDone.\n\n");
  return code;
}
