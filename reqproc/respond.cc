#include "respond.h"

#include <memory>
#include <vector>

#include "base_dir.h"
#include "index_snapshot.h"
#include "index_stamp.h"
#include "newest_file.h"
#include "passwords.h"
#include "sendable.h"
#include "settings.h"
#include "text.h"

namespace {

// The look at the files as they are now, through the checks of the index
// of this run.
class AnswerTimeLooks : public FileLooks {
 public:
  void start(const AreaRules& rules) { check_ = std::make_unique<SendableCheck>(rules); }

  FileCheck look_at_file(long number, const std::string& directory, std::string_view name,
                         bool need_time) override {
    return check_->check_file(number, directory, name, need_time);
  }
  FileCheck look_at_magic(const std::string& path) override {
    return check_->check_magic(path);
  }
  bool newest_file(const std::string& target, std::string* path) override {
    return find_newest_file(target, *check_, path);
  }

 private:
  std::unique_ptr<SendableCheck> check_;
};

// At most one line more than a request may have, so that the answer can
// say that there were more.
bool read_request_list(const std::string& path, std::vector<RequestLine>* lines) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return false;
  RequestListReader reader(f);
  RequestLine line;
  while (lines->size() <= static_cast<std::size_t>(kMaxRequestLines) && reader.next(&line))
    lines->push_back(std::move(line));
  std::fclose(f);
  return true;
}

// The name index and the directory index of one run of the index builder;
// false, with the failure told to |decider|, when they cannot be had.
bool open_index(const Session& session, bool busy_wait, IndexSnapshot* index, Decider* decider) {
  const IndexPaths paths{shared_file_path(session.BaseDir, kNameIndexFileName),
                         shared_file_path(session.BaseDir, kDirIndexFileName),
                         shared_file_path(session.BaseDir, kIndexStampFileName)};
  const auto wait = [busy_wait](unsigned ms) {
    if (busy_wait)
      platform::busy_wait_ms(ms);
    else
      platform::sleep_ms(ms);
  };
  switch (index->open(paths, wait)) {
    case IndexSnapshot::Outcome::kOpened:
      return true;
    case IndexSnapshot::Outcome::kNoNameIndex:
      decider->fail(Failure{"? ERROR opening Name-index\n\n",
                            "*** FATAL ***: Could not open Name-Index-File"});
      return false;
    case IndexSnapshot::Outcome::kBeingReplaced:
      decider->fail(Failure{"", format("*** FATAL ***: The index was being rebuilt for %u "
                                       "seconds (%s)",
                                       kIndexWaitMs / 1000, kIndexStampFileName)});
      return false;
    case IndexSnapshot::Outcome::kBadStamp:
      decider->fail(
          Failure{"", format("*** FATAL ***: %s holds no index stamp", kIndexStampFileName)});
      return false;
  }
  return false;
}

// An Area rule that names none of the areas protects nothing: like a bad
// line of the settings, it must never leave what it was meant to protect
// open.  False, with the failure told to |decider|, when there is one.
bool areas_named_by_passwords(const Session& session, const IndexSnapshot& index,
                              const PasswordRules& passwords, Decider* decider) {
  const PasswordRule* unlisted =
      index.directories() ? passwords.unlisted_area(*index.directories()) : nullptr;
  if (!unlisted) return true;
  decider->fail(Failure{"", format("*** FATAL ***: %s line %d: %s",
                                   printable(shared_file_path(session.BaseDir, kSettingsFileName))
                                       .c_str(),
                                   unlisted->Line, protects_nothing_text(*unlisted).c_str())});
  return false;
}

void scan_index(IndexSnapshot& index, Decider& decider) {
  const LineFilter& filter = decider.line_filter();
  if (filter.accepts_no_line()) return;
  NameIndexReader& reader = index.names();
  filter.install(&reader);
  NameIndexLine line;
  while (reader.next(&line))
    if (!decider.take_index_line(line, index.directories())) return;
}

}  // namespace

int respond(Output& out, const Session& session, const RequestRules& rules,
            const std::string& reply_end, bool busy_wait) {
  // A settings file that cannot be read whole ends the run: a typo must
  // never leave a protected file open.
  Settings settings;
  std::string problem;
  if (read_settings(shared_file_path(session.BaseDir, kSettingsFileName), &settings, &problem) ==
      SettingsReadResult::kBad)
    return out.fatal("*** FATAL ***: " + problem);
  std::vector<RequestLine> lines;
  if (!read_request_list(session.RequestListPath, &lines))
    return out.fatal("*** FATAL ***: Could not get requestfiles!");

  PasswordRules passwords(settings.Passwords);
  AnswerTimeLooks looks;
  Decider decider(rules, passwords, looks);
  decider.read_request(lines);
  IndexSnapshot index;
  if (open_index(session, busy_wait, &index, &decider) &&
      areas_named_by_passwords(session, index, passwords, &decider)) {
    AreaRules areas;
    areas.Directories = index.directories();
    areas.HasStamp = index.has_stamp();
    areas.LastOpenDirectory = index.last_open_directory();
    areas.LinksOutOfAreas = settings.LinksOutOfAreas;
    areas.SecuredSession = session.Secured;
    looks.start(areas);
    scan_index(index, decider);
    decider.finish();
  }
  return write_answer(out, decider.answer(), reply_end);
}
