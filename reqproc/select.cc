#include "select.h"

#include <limits>

#include "newest_file.h"
#include "processor_call.h"
#include "text.h"

namespace {

// The decimal number at the start of |text| after blanks and a sign;
// saturates instead of wrapping.
long long leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  const long long max = std::numeric_limits<long long>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    value = (value > (max - digit) / 10) ? max : value * 10 + digit;
  }
  return negative ? -value : value;
}

long directory_number(const NameIndexLine& line) {
  const long long number = leading_number(line.DirectoryOrTarget);
  return number > std::numeric_limits<long>::max() ? -1 : static_cast<long>(number);
}

bool is_secured_only(const NameIndexLine& line) {
  return !line.SizeAndFlag.empty() && to_capital(line.SizeAndFlag.back()) == 'S';
}

bool is_magic(const NameIndexLine& line) { return !starts_with_digit(line.DirectoryOrTarget); }

Unavailable unavailable_for(Sendable verdict) {
  switch (verdict) {
    case Sendable::kYes:
      break;
    case Sendable::kGone:
      return Unavailable::kGone;
    case Sendable::kNotRegular:
      return Unavailable::kNotRegular;
    case Sendable::kSecuredArea:
      return Unavailable::kSecuredArea;
    case Sendable::kOutsideAreas:
      return Unavailable::kOutsideAreas;
    case Sendable::kUnknownArea:
      return Unavailable::kUnknownArea;
  }
  return Unavailable::kNone;
}

// The words of a "%FIND" line: printable words only, so that nothing a
// caller sends reaches the log or the reply as a control byte.
Search search_of(std::string_view rest) {
  Search search;
  std::size_t i = 0;
  while (i < rest.size() && search.Words.size() < kMaxSearchWords) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t') ++i;
    const std::string_view word = rest.substr(start, i - start);
    if (word.empty() || word.size() > kMaxSearchWord) continue;
    bool plain = true;
    for (char c : word) plain = plain && static_cast<unsigned char>(c) > 0x20 && c != 0x7F;
    if (plain) search.Words.push_back(to_capitals(word));
  }
  return search;
}

}  // namespace

Selector::Selector(bool secured, bool refused, bool no_blank_paths, PasswordRules& passwords,
                   FileLooks& looks)
    : secured_(secured),
      no_blank_paths_(no_blank_paths),
      passwords_(passwords),
      looks_(looks),
      answered_files_(selection_.Directories) {
  selection_.Refused = refused;
}

// Every line counts against kMaxRequestLines, so that the log stays
// bounded.  A name asked for again is taken once, with the password and the
// time of its first line: a later line could only select the same files.
// Its password is still judged, so that repeating a name is no free guess.
void Selector::read_request(const std::vector<RequestLine>& lines) {
  PasswordGuard guard(passwords_);
  int taken = 0;
  for (const RequestLine& line : lines) {
    ReadLine read;
    if (taken == kMaxRequestLines) {
      read.PastTheCap = true;
      selection_.Lines.push_back(read);
      break;
    }
    ++taken;
    read.Name = line.Name;
    if (!line.Name.empty() && line.Name[0] == '%') {
      read.Metacommand = true;
      if (metacommands_ && line.Name == "%FIND") {
        read.Search = static_cast<int>(selection_.Searches.size());
        selection_.Searches.push_back(search_of(line.Rest));
        if (!selection_.Searches.back().Words.empty()) filter_.add_every_line();
      }
      selection_.Lines.push_back(read);
      SelectedName name;
      name.Name = line.Name;
      name.Metacommand = true;
      selection_.Names.push_back(name);
      continue;
    }
    read.TooLong = line.TooLong;
    const CallerPassword password = guard.take(line.HasPassword, line.Password);
    read.PasswordsClosed = guard.just_closed();
    selection_.Lines.push_back(read);
    bool again = false;
    for (const RequestedName& requested : names_) again = again || requested.Name.text() == line.Name;
    if (again) continue;
    RequestedName requested;
    requested.Name.assign(line.Name);
    requested.TooLong = line.TooLong;
    requested.Password = password;
    requested.Tally = static_cast<int>(selection_.Names.size());
    SelectedName name;
    name.Name = line.Name;
    name.Update = line.Update;
    name.UpdateTime = line.UpdateTime;
    selection_.Names.push_back(name);
    filter_.add(requested.Name);
    names_.push_back(std::move(requested));
  }
}

// An index line is answered once, for the first requested name that selects
// it and may have it.  The other names that select it count the hit, so
// that they are not reported as not found.
bool Selector::take_index_line(const NameIndexLine& line, const DirectoryIndex* dirs) {
  if (selection_.Failed || selection_.Refused) return false;
  line_name_.assign(line.Name);
  if (!selection_.Searches.empty()) search(line, dirs);
  RequestedName* first = nullptr;
  for (RequestedName& requested : names_) {
    if (requested.TooLong || !match_split(line_name_, requested.Name) ||
        !may_have(line, dirs, requested))
      continue;
    if (first)
      ++selection_.Names[requested.Tally].Hits;
    else
      first = &requested;
  }
  return !first || take_hit(line, dirs, *first);
}

// A search lists what a caller of any session may ask for by name: never
// a magic name, a secured-only entry, or a name or area a password
// protects, so that no search tells of what a caller may not have.
void Selector::search(const NameIndexLine& line, const DirectoryIndex* dirs) {
  if (is_magic(line) || is_secured_only(line) || !dirs) return;
  const std::string& name = line_name_.text();
  bool checked = false;
  for (Search& search : selection_.Searches) {
    bool all = !search.Words.empty();
    for (const std::string& word : search.Words) all = all && name.find(word) != std::string::npos;
    if (!all) continue;
    if (!checked) {
      if (!passwords_.empty()) {
        std::string directory;
        if (!dirs->find(directory_number(line), &directory)) return;
        if (passwords_.file_access(name, directory, CallerPassword()) != Access::kUnprotected)
          return;
      }
      checked = true;
    }
    if (search.Names.size() < kMaxSearchNames)
      search.Names.push_back(keep(line.Name));
    else
      ++search.More;
  }
}

// The one place where passwords are asked.  A protected entry without its
// password is answered as a name that is not there, so that nobody can
// probe for protected names; the log says what happened.
bool Selector::may_have(const NameIndexLine& line, const DirectoryIndex* dirs,
                        RequestedName& requested) {
  if (passwords_.empty()) return true;
  const std::string& name = line_name_.text();
  Access access;
  if (is_magic(line)) {
    access = passwords_.magic_access(name, requested.Password);
  } else {
    std::string directory;
    if (dirs) dirs->find(directory_number(line), &directory);
    access = passwords_.file_access(name, directory, requested.Password);
  }
  if (access == Access::kUnprotected || access == Access::kGranted) return true;
  Hit refused;
  refused.What = HitFact::kProtected;
  refused.Refusal = access;
  refused.Requested = requested.Tally;
  refused.Name = keep(line.Name);
  add(refused);
  return false;
}

bool Selector::take_hit(const NameIndexLine& line, const DirectoryIndex* dirs,
                        RequestedName& requested) {
  ++selection_.Names[requested.Tally].Hits;
  Hit hit;
  hit.Requested = requested.Tally;
  hit.Name = keep(line.Name);
  hit.Magic = is_magic(line);
  if (is_secured_only(line) && !secured_) {
    hit.What = HitFact::kSecuredOnly;
    add(hit);
    return true;
  }
  if (!dirs) {
    hit.What = HitFact::kNoDirectoryIndex;
    hit.Requested = -1;
    add(hit);
    fail(Failure{"? ERROR opening Dir-Index", "*** FATAL ***: Could not open Dir-Index-File"});
    return false;
  }
  if (hit.Magic)
    take_magic(line, hit);
  else
    take_ordinary_file(line, *dirs, requested, hit);
  return true;
}

bool Selector::held_back(const Hit& hit) const {
  const SelectedName& name = selection_.Names[hit.Requested];
  const bool newer = hit.Time > name.UpdateTime;
  return (name.Update == UpdateTest::kNewerThan && !newer) ||
         (name.Update == UpdateTest::kNotNewerThan && newer);
}

// A file is the path the mailer is given: two magic names with one target
// are one file.  A link under another name is a file of its own, since it
// reaches the caller under that name.

// A magic hit: the operator's target, or for a target that ends in a
// pattern the newest file it selects.
HitDetail& Selector::add_detail(Hit& hit) {
  hit.Detail = static_cast<std::uint32_t>(selection_.Details.size());
  return selection_.Details.emplace_back();
}

void Selector::take_magic(const NameIndexLine& line, Hit& hit) {
  const std::string target(line.DirectoryOrTarget);
  HitDetail& detail = add_detail(hit);
  detail.Target = keep(target);
  hit.Newest = names_newest_file(target);
  std::string path = target;
  if (hit.Newest && !looks_.newest_file(target, &path)) {
    hit.What = HitFact::kNotAvailable;
    hit.Why = Unavailable::kNoNewestFile;
    add(hit);
    return;
  }
  detail.Path = hit.Newest ? keep(path) : detail.Target;
  const FileCheck check = looks_.look_at_magic(path);
  hit.Bytes = check.Size;
  hit.Time = check.ModificationTime;
  hit.Why = unavailable_for(check.Verdict);
  if (hit.Why == Unavailable::kNone && no_blank_paths_ && !path_survives_blank_cut(path))
    hit.Why = Unavailable::kBlankInPath;
  if (hit.Why != Unavailable::kNone) {
    hit.What = HitFact::kNotAvailable;
    detail.LeadsTo = keep(check.LeadsTo);
  } else if (!first_time(AnsweredPaths::kWholePath, detail.Path)) {
    return;
  } else {
    hit.What = held_back(hit) ? HitFact::kHeldBack : HitFact::kCandidate;
  }
  add(hit);
}

std::string_view Selector::keep_directory(std::uint32_t number, std::string_view path) {
  std::vector<std::string_view>& directories = selection_.Directories;
  if (number >= directories.size()) directories.resize(number + 1);
  if (directories[number].empty()) directories[number] = keep(path);
  return directories[number];
}

void Selector::take_ordinary_file(const NameIndexLine& line, const DirectoryIndex& dirs,
                                  const RequestedName& requested, Hit& hit) {
  const long long number = leading_number(line.DirectoryOrTarget);
  const long long size = leading_number(line.SizeAndFlag);
  hit.Bytes = size < 0 ? 0 : static_cast<std::uint64_t>(size);
  std::string directory;
  if (!dirs.find(directory_number(line), &directory)) {
    hit.What = HitFact::kNotAvailable;
    hit.Why = Unavailable::kNoDirectory;
    add_detail(hit).Number = number;
    add(hit);
    return;
  }
  // |number| was found in the directory index, so it fits.
  hit.Directory = static_cast<std::uint32_t>(number);
  keep_directory(hit.Directory, directory);
  // The file as it is now, not as the index found it: this comes before
  // the limits, so that a file that cannot be sent is never counted as
  // denied.
  const FileCheck check = looks_.look_at_file(directory_number(line), directory, line.Name);
  hit.Why = unavailable_for(check.Verdict);
  if (hit.Why == Unavailable::kNone && !check.LeadsTo.empty() && !passwords_.empty()) {
    // A file reached through a link into a protected area, or to a file of
    // a protected name, needs that password, as if it lay there.
    bool by_area = false;
    const Access access =
        passwords_.linked_access(check.LeadsTo, requested.Password, &by_area);
    if (access != Access::kUnprotected && access != Access::kGranted) {
      hit.Why = Unavailable::kLinkedPassword;
      hit.ByArea = by_area;
    }
  }
  if (hit.Why == Unavailable::kNone && no_blank_paths_ &&
      !path_survives_blank_cut(directory + std::string(line.Name)))
    hit.Why = Unavailable::kBlankInPath;
  if (hit.Why != Unavailable::kNone) {
    hit.What = HitFact::kNotAvailable;
    if (!check.LeadsTo.empty()) add_detail(hit).LeadsTo = keep(check.LeadsTo);
    add(hit);
    return;
  }
  if (!first_time(hit.Directory, hit.Name)) return;
  // What is sent is the file as it is now: a file replaced since the index
  // was built is counted, logged and recorded at its size now.
  hit.Bytes = check.Size;
  hit.Time = check.ModificationTime;
  hit.What = held_back(hit) ? HitFact::kHeldBack : HitFact::kCandidate;
  add(hit);
}

void Selector::fail(const Failure& failure) {
  selection_.Failed = true;
  selection_.Fatal = failure;
}
