#include "list_reader.h"

#include "platform.h"

namespace {
constexpr int kCtrlZ = 0x1A;
}  // namespace

ListReader::~ListReader() { close(); }

bool ListReader::open(const std::string& path) {
  close();
  // Binary: the rules of a text-mode read are applied here, the same on
  // every system.
  file_ = platform::open_file(path, "rb");
  ended_ = false;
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
  for (;;) {
    const int c = std::getc(file_);
    if (c == EOF || c == kCtrlZ) {
      ended_ = true;
      return c == EOF && std::ferror(file_) ? kReadError : kEnd;
    }
    if (c == '\r') continue;
    if (c == '\n') break;
    if (line->size() < max_line_)
      line->push_back(static_cast<char>(c));
    else
      *too_long = true;
  }
  return line->empty() ? kEmptyLine : kLine;
}
