#include "sendable.h"

#include "directory.h"
#include "platform.h"

namespace {

using platform::FileKind;


FileCheck verdict(Sendable sendable, std::int64_t modification_time = 0) {
  FileCheck check;
  check.Verdict = sendable;
  check.ModificationTime = modification_time;
  return check;
}

Sendable by_kind(FileKind kind) {
  return kind == FileKind::kMissing ? Sendable::kGone : Sendable::kNotRegular;
}

std::string with_separator(const std::string& directory) {
  if (!directory.empty() && directory.back() == platform::kPathSeparator) return directory;
  return directory + platform::kPathSeparator;
}

}  // namespace

FileCheck SendableCheck::check_file(long number, const std::string& directory,
                                    std::string_view name, bool need_time) {
  platform::FileStatus status;
  status.Kind = need_time ? FileKind::kUnknown : kinds_.kind(number, directory, name);
  if (status.Kind == FileKind::kUnknown) status = platform::link_status(directory + std::string(name));
  if (status.Kind == FileKind::kLink) return check_link(number, directory + std::string(name));
  if (status.Kind != FileKind::kRegular) return verdict(by_kind(status.Kind));
  // A directory swapped for a link into a secured-only area turns up here.
  if (!rules_.SecuredSession && rules_.HasStamp && area_of_directory(number) == Area::kSecured)
    return verdict(Sendable::kSecuredArea);
  return verdict(Sendable::kYes, status.ModificationTime);
}

FileCheck SendableCheck::check_magic(const std::string& path) {
  const platform::FileStatus status = platform::file_status(path);
  if (status.Kind != FileKind::kRegular) return verdict(by_kind(status.Kind));
  return verdict(Sendable::kYes, status.ModificationTime);
}

FileCheck SendableCheck::check_link(long number, const std::string& path) {
  std::string target;
  if (!platform::resolve_path(path, &target)) return verdict(Sendable::kGone);
  const platform::FileStatus status = platform::file_status(target);
  FileCheck check = verdict(status.Kind == FileKind::kRegular ? Sendable::kYes
                                                              : by_kind(status.Kind),
                            status.ModificationTime);
  check.LeadsTo = target;
  if (check.Verdict != Sendable::kYes) return check;
  const std::string directory(platform::directory_of_resolved(target));
  Area area;
  if (directory == resolved_directory(number))
    area = rules_.HasStamp ? area_of_directory(number) : Area::kOpen;
  else
    area = rules_.HasStamp ? area_of_resolved(directory) : Area::kOutside;
  if (area == Area::kSecured && !rules_.SecuredSession) check.Verdict = Sendable::kSecuredArea;
  if (area == Area::kOutside && !rules_.LinksOutOfAreas) check.Verdict = Sendable::kOutsideAreas;
  if (area == Area::kOutside && rules_.LinksOutOfAreas && !rules_.HasStamp &&
      !rules_.SecuredSession)
    check.Verdict = Sendable::kUnknownArea;
  return check;
}

bool SendableCheck::is_secured_number(long number) const {
  return rules_.HasStamp && number > rules_.LastOpenDirectory;
}

const std::string& SendableCheck::resolved_directory(long number) {
  static const std::string kNone;
  const std::size_t count = rules_.Directories ? rules_.Directories->size() : 0;
  if (number < 1 || static_cast<std::size_t>(number) > count) return kNone;
  if (resolved_.empty()) {
    resolved_.resize(count + 1);
    resolved_known_.resize(count + 1);
  }
  if (!resolved_known_[number]) {
    std::string path;
    if (!rules_.Directories->find(number, &path) ||
        !platform::resolve_path(path, &resolved_[number]))
      resolved_[number].clear();
    resolved_known_[number] = true;
  }
  return resolved_[number];
}

SendableCheck::Area SendableCheck::area_of_directory(long number) {
  if (areas_.empty()) areas_.resize((rules_.Directories ? rules_.Directories->size() : 0) + 1);
  if (number < 1 || static_cast<std::size_t>(number) >= areas_.size()) return Area::kOutside;
  Area& area = areas_[number];
  if (area == Area::kUnknown) {
    resolve_secured_areas();
    const std::string& resolved = resolved_directory(number);
    area = (is_secured_number(number) || secured_areas_.count(resolved) != 0) ? Area::kSecured
                                                                               : Area::kOpen;
  }
  return area;
}

SendableCheck::Area SendableCheck::area_of_resolved(const std::string& directory) {
  resolve_secured_areas();
  if (secured_areas_.count(directory) != 0) return Area::kSecured;
  resolve_open_areas();
  if (open_areas_.count(directory) != 0) return Area::kOpen;
  const std::string inside = with_separator(directory);
  for (const std::string& prefix : secured_prefixes_)
    if (inside.compare(0, prefix.size(), prefix) == 0) return Area::kSecured;
  return Area::kOutside;
}

void SendableCheck::resolve_secured_areas() {
  if (secured_areas_known_) return;
  secured_areas_known_ = true;
  const long count = rules_.Directories ? static_cast<long>(rules_.Directories->size()) : 0;
  for (long number = rules_.LastOpenDirectory + 1; number <= count; ++number) {
    const std::string& resolved = resolved_directory(number);
    if (resolved.empty()) continue;
    secured_areas_.insert(resolved);
    secured_prefixes_.push_back(with_separator(resolved));
  }
}

void SendableCheck::resolve_open_areas() {
  if (open_areas_known_) return;
  open_areas_known_ = true;
  const long count = rules_.Directories ? static_cast<long>(rules_.Directories->size()) : 0;
  for (long number = 1; number <= rules_.LastOpenDirectory && number <= count; ++number) {
    const std::string& resolved = resolved_directory(number);
    if (!resolved.empty()) open_areas_.insert(resolved);
  }
}
