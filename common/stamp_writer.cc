/*
 * Writes the index stamp through a replacing file and moves its generation between odd values,
 * meaning a replacement is under way, and even values, meaning the index is complete.
 * begin_replacement keeps the stamp it found, so cancel_replacement can write it back, or remove
 * the file when there was none. complete_replacement adds one to the odd generation it wrote.
 */
#include "stamp_writer.h"

#include <cerrno>
#include <cstdio>

#include "index_writer.h"
#include "platform.h"
#include "replacing_file.h"

bool StampWriter::write(const IndexStamp& stamp) {
  platform::ReplacingFile file;
  if (!create_replacing_file(path_, &file, &error_)) return false;
  file.write(encode_index_stamp(stamp));
  if (file.commit()) return true;
  error_ = file.error();
  return false;
}

namespace {

// A run that stopped half way left an odd generation: the next odd one
// lies two further.  An unusable stamp tells nothing: start anew.
std::uint64_t next_odd_generation(StampReadResult result, const IndexStamp& previous) {
  if (result != StampReadResult::kRead) return 1;
  // A previous generation of 4 gives 5. A previous 5, left by a stopped run, gives 7.
  return previous.Generation + (previous.being_replaced() ? 2 : 1);
}

}  // namespace

std::uint64_t StampWriter::next_complete_generation() const {
  IndexStamp previous;
  const StampReadResult result = read_index_stamp(path_, &previous);
  return next_odd_generation(result, previous) + 1;
}

bool StampWriter::begin_replacement(long last_open_directory) {
  previous_result_ = read_index_stamp(path_, &previous_);
  current_.Generation = next_odd_generation(previous_result_, previous_);
  current_.LastOpenDirectory = last_open_directory;
  return write(current_);
}

bool StampWriter::complete_replacement() {
  ++current_.Generation;
  return write(current_);
}

bool StampWriter::cancel_replacement() {
  if (previous_result_ == StampReadResult::kRead) return write(previous_);
  errno = 0;
  // A stamp that is already missing counts as cancelled.
  if (std::remove(path_.c_str()) == 0 || platform::file_is_missing(path_)) return true;
  error_ = platform::last_error();
  return false;
}
