/*
 * Reads a list file with getc and applies the text-mode rules itself: CR bytes are skipped, Ctrl-Z
 * or EOF ends the file, and a line counts only once its LF arrives.
 */
#include "list_reader.h"

#include <cerrno>

#include "platform.h"

namespace {
constexpr int kCtrlZ = 0x1A;
}  // namespace

ListReader::~ListReader() { close(); }

bool ListReader::open(const std::string& path) {
  close();
  // Binary: the rules of a text-mode read are applied here, the same on
  // every system.
  errno = 0;
  file_ = platform::open_file(path, "rb");
  ended_ = false;
  skipped_last_line_ = false;
  line_number_ = 0;
  error_ = file_ ? std::string() : platform::last_error();
  return file_ != nullptr;
}

void ListReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

ListReader::Result ListReader::next(std::string* line, bool* too_long) {
  line->clear();
  *too_long = false;
  if (!file_ || ended_) return kEnd;
  // Counted even when this call ends the file, so line_number() then names the line that was
  // dropped.
  ++line_number_;
  for (;;) {
    errno = 0;
    const int c = std::getc(file_);
    if (c == EOF || c == kCtrlZ) {
      ended_ = true;
      if (c == EOF && std::ferror(file_)) {
        error_ = platform::last_error();
        return kReadError;
      }
      // A line holding only CR bytes stays empty, so it does not count as skipped text.
      skipped_last_line_ = !line->empty() || *too_long;
      return kEnd;
    }
    if (c == '\r') continue;
    if (c == '\n') break;
    // Bytes past max_line_ are still read and thrown away, so the next call starts at the next
    // line.
    if (line->size() < max_line_)
      line->push_back(static_cast<char>(c));
    else
      *too_long = true;
  }
  return line->empty() ? kEmptyLine : kLine;
}
