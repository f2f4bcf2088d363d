/*
 * Judges whether a file of the index may be sent as it is now, going through a Disk for every
 * look. An ordinary file gets one link status. A link is resolved, and where its target lies
 * decides the verdict: its own directory, an open area, a secured-only area or outside every area.
 * Resolved directories, secured flags and area places are cached per directory number and filled
 * only when first needed. FileLooks builds its SendableCheck in start(), which must come before
 * any look, and a path recorded by chosen_by_pattern() sends later check_magic() calls through
 * check_magic_entry().
 */
#include "sendable.h"

#include "directory.h"
#include "newest_file.h"
#include "platform.h"

namespace {

using platform::FileKind;


// Time and size default to zero, so a refusal carries neither.
FileCheck verdict(Sendable sendable, std::int64_t modification_time = 0, std::uint64_t size = 0) {
  FileCheck check;
  check.Verdict = sendable;
  check.ModificationTime = modification_time;
  check.Size = size;
  return check;
}

// Only a missing entry counts as gone; any other kind that is not a regular file, such as a
// directory or FIFO, is not regular.
Sendable by_kind(FileKind kind) {
  return kind == FileKind::kMissing ? Sendable::kGone : Sendable::kNotRegular;
}

}  // namespace

FileCheck SendableCheck::check_file(long number, const std::string& directory,
                                    std::string_view name) {
  // One status call for every file: its size as it is now is what the
  // limits count and what is sent, whatever the index saw.
  const platform::FileStatus status = disk_.link_status(directory + std::string(name));
  // link_status does not follow the link, so a link is judged by where it leads, not by itself.
  if (status.Kind == FileKind::kLink) return check_link(number, directory + std::string(name));
  if (status.Kind != FileKind::kRegular) return verdict(by_kind(status.Kind));
  // A directory swapped for a link into a secured-only area turns up here.
  if (!rules_.SecuredSession && rules_.HasStamp && is_secured_directory(number))
    return verdict(Sendable::kSecuredArea);
  return verdict(Sendable::kYes, status.ModificationTime, status.Size);
}

void SendableCheck::chosen_by_pattern(const std::string& directory, const std::string& name) {
  // The directory's length lets check_magic() split the key again: "/a/" and "x" give key "/a/x"
  // with 3, so substr(0, 3) is "/a/" and substr(3) is "x".
  pattern_choices_[directory + name] = directory.size();
}

FileCheck SendableCheck::check_magic(const std::string& path) {
  const auto chosen = pattern_choices_.find(path);
  if (chosen != pattern_choices_.end())
    return check_magic_entry(path.substr(0, chosen->second),
                             std::string_view(path).substr(chosen->second));
  // A magic target the operator named is followed through any link by file_status, with no area
  // rule.
  const platform::FileStatus status = disk_.file_status(path);
  if (status.Kind != FileKind::kRegular) return verdict(by_kind(status.Kind));
  return verdict(Sendable::kYes, status.ModificationTime, status.Size);
}

FileCheck SendableCheck::check_magic_entry(const std::string& directory, std::string_view name) {
  const std::string path = directory + std::string(name);
  const platform::FileStatus status = disk_.link_status(path);
  if (status.Kind == FileKind::kRegular)
    return verdict(Sendable::kYes, status.ModificationTime, status.Size);
  if (status.Kind != FileKind::kLink) return verdict(by_kind(status.Kind));
  FileCheck check = follow_link(path);
  if (check.Verdict != Sendable::kYes) return check;
  // Resolution happens only when the directory differs from the last one asked for; a failed
  // resolution leaves it empty.
  if (directory != magic_directory_) {
    magic_directory_ = directory;
    if (!disk_.resolve_path(directory, &real_magic_directory_)) real_magic_directory_.clear();
  }
  const std::string target_directory(platform::directory_of_resolved(check.LeadsTo));
  AreaPlace place = AreaPlace::kOpen;
  // A target in the magic's own resolved directory is open; elsewhere the areas decide with a
  // stamp, and without one it counts as outside.
  if (target_directory != real_magic_directory_)
    place = rules_.HasStamp ? place_of_resolved(target_directory) : AreaPlace::kOutside;
  judge_link_place(place, &check);
  return check;
}

FileCheck SendableCheck::follow_link(const std::string& path) {
  std::string target;
  // A link that cannot be resolved is gone and has no LeadsTo.
  if (!disk_.resolve_path(path, &target)) return verdict(Sendable::kGone);
  const platform::FileStatus status = disk_.file_status(target);
  FileCheck check = verdict(status.Kind == FileKind::kRegular ? Sendable::kYes
                                                              : by_kind(status.Kind),
                            status.ModificationTime, status.Size);
  check.LeadsTo = target;
  return check;
}

FileCheck SendableCheck::check_link(long number, const std::string& path) {
  FileCheck check = follow_link(path);
  if (check.Verdict != Sendable::kYes) return check;
  const std::string directory(platform::directory_of_resolved(check.LeadsTo));
  AreaPlace place;
  // Without a stamp only the link's own resolved directory is open; with one, that directory keeps
  // its secured flag and any other directory is placed among the areas.
  if (!rules_.HasStamp)
    place = directory == resolved_directory(number) ? AreaPlace::kOpen : AreaPlace::kOutside;
  else if (directory == resolved_directory(number))
    place = is_secured_directory(number) ? AreaPlace::kSecured : AreaPlace::kOpen;
  else
    place = place_of_resolved(directory);
  judge_link_place(place, &check);
  return check;
}

void SendableCheck::judge_link_place(AreaPlace place, FileCheck* check) const {
  // The cases exclude one another, and kOpen or a permitted place leaves the verdict as it was.
  if (place == AreaPlace::kSecured && !rules_.SecuredSession)
    check->Verdict = Sendable::kSecuredArea;
  if (place == AreaPlace::kOutside && !rules_.LinksOutOfAreas)
    check->Verdict = Sendable::kOutsideAreas;
  if (place == AreaPlace::kOutside && rules_.LinksOutOfAreas && !rules_.HasStamp &&
      !rules_.SecuredSession)
    check->Verdict = Sendable::kUnknownArea;
}

bool SendableCheck::is_secured_number(long number) const {
  // With a stamp, every number past LastOpenDirectory is secured-only.
  return rules_.HasStamp && number > rules_.LastOpenDirectory;
}

const std::string& SendableCheck::resolved_directory(long number) {
  static const std::string kNone;
  const std::size_t count = rules_.Directories ? rules_.Directories->size() : 0;
  // Numbers outside 1..count, and directories that fail to resolve, give the empty string; the
  // vectors get count + 1 slots so that 1..count index directly.
  if (number < 1 || static_cast<std::size_t>(number) > count) return kNone;
  if (resolved_.empty()) {
    resolved_.resize(count + 1);
    resolved_known_.resize(count + 1);
  }
  if (!resolved_known_[number]) {
    std::string path;
    if (!rules_.Directories->find(number, &path) ||
        !disk_.resolve_path(path, &resolved_[number]))
      resolved_[number].clear();
    resolved_known_[number] = true;
  }
  return resolved_[number];
}

bool SendableCheck::is_secured_directory(long number) {
  // Sized once, on the first call; numbers outside 1..size-1 are never secured.
  if (secured_.empty()) secured_.resize((rules_.Directories ? rules_.Directories->size() : 0) + 1);
  if (number < 1 || static_cast<std::size_t>(number) >= secured_.size()) return false;
  Secured& secured = secured_[number];
  if (secured == Secured::kUnknown) {
    // The secured areas must be in places_ before lies_in_secured() asks them.
    know_secured_areas();
    // An open directory below a secured-only one is secured-only, too.
    secured = is_secured_number(number) || places_.lies_in_secured(resolved_directory(number))
                  ? Secured::kYes
                  : Secured::kNo;
  }
  return secured == Secured::kYes;
}

AreaPlace SendableCheck::place_of_resolved(const std::string& directory) {
  know_secured_areas();
  know_open_areas();
  return places_.place_of_directory(directory);
}

void SendableCheck::add_areas(long first, long last, bool secured) {
  const long count = rules_.Directories ? static_cast<long>(rules_.Directories->size()) : 0;
  // The last number is clamped to the index: with LastOpenDirectory 3 and 5 directories, the
  // secured areas are 4 and 5.
  for (long number = first; number <= last && number <= count; ++number) {
    const std::string& resolved = resolved_directory(number);
    if (!resolved.empty()) places_.add(resolved, secured);
  }
}

void SendableCheck::know_secured_areas() {
  // The flag keeps the secured areas from being added twice.
  if (secured_areas_known_) return;
  secured_areas_known_ = true;
  const long count = rules_.Directories ? static_cast<long>(rules_.Directories->size()) : 0;
  add_areas(rules_.LastOpenDirectory + 1, count, true);
}

void SendableCheck::know_open_areas() {
  if (open_areas_known_) return;
  open_areas_known_ = true;
  add_areas(1, rules_.LastOpenDirectory, false);
}

void FileLooks::start(const AreaRules& rules) {
  // A new start drops the cached directories, places and pattern choices of the previous check.
  check_ = std::make_unique<SendableCheck>(rules, disk_);
}

FileCheck FileLooks::look_at_file(long number, const std::string& directory,
                                  std::string_view name) {
  // check_ exists only after start().
  return check_->check_file(number, directory, name);
}

FileCheck FileLooks::look_at_magic(const std::string& path) { return check_->check_magic(path); }

bool FileLooks::newest_file(const std::string& target, std::string* path) {
  return find_newest_file(target, *check_, path);
}
