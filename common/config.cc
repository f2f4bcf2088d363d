/*
 * Stores the configuration record as a flat byte file: a revision byte, four address words, two
 * NUL-ended texts and 16-bit limits, with the three secure limits only in revision 9. read_config
 * checks the revision byte and lets read_fields pull the rest through read_word and read_text.
 * encode_config builds the revision-9 bytes, which write_config puts into a ".new" sibling before
 * replacing the target.
 */
#include "config.h"

#include <cstdio>
#include <memory>

#include "platform.h"
#include "regular_file.h"

FidoAddress default_node_address() {
  FidoAddress address;
  address.zone = 2;
  address.net = 241;
  address.node = 5;
  address.point = 0;
  return address;
}

ConfigRecord new_configuration() {
  ConfigRecord record;
  record.OwnAddress = default_node_address();
  record.SysopName = "Eskil Mardenholt";
  record.Logfile = "FENWA.LOG";
  record.Minbps = 300;
  return record;
}

// Leaves SysopName empty and every limit, Minbps included, at 0.
ConfigRecord fallback_configuration() {
  ConfigRecord record;
  record.OwnAddress = default_node_address();
  record.Logfile = "FENWA.LOG";
  return record;
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Low byte first: the bytes F4 01 give 0xF4 + 256 * 1 = 500.
bool read_word(std::FILE* f, std::uint16_t* value) {
  int low = std::fgetc(f);
  int high = std::fgetc(f);
  if (low == EOF || high == EOF) return false;
  *value = static_cast<std::uint16_t>(low + 256 * high);
  return true;
}

// A text runs up to its NUL; it must end within |capacity| bytes.
bool read_text(std::FILE* f, std::size_t capacity, std::string* text) {
  text->clear();
  // The capacity counts the NUL: with 35, 34 characters and a NUL fit, while 35 characters without
  // one fail.
  for (std::size_t i = 0; i < capacity; ++i) {
    int c = std::fgetc(f);
    if (c == EOF) return false;
    if (c == 0) return true;
    text->push_back(static_cast<char>(c));
  }
  return false;
}

bool read_fields(std::FILE* f, int revision, ConfigRecord* record) {
  FidoAddress& a = record->OwnAddress;
  if (!read_word(f, &a.zone) || !read_word(f, &a.net) || !read_word(f, &a.node) ||
      !read_word(f, &a.point))
    return false;
  if (!read_text(f, kSysopNameCapacity, &record->SysopName) ||
      !read_text(f, kLogfileCapacity, &record->Logfile))
    return false;
  if (!read_word(f, &record->Maxkb) || !read_word(f, &record->Minbps) ||
      !read_word(f, &record->Maxfiles) || !read_word(f, &record->Maxtime))
    return false;
  // Revision 8 ends after Maxtime, so the secure limits take the normal values.
  if (revision == 8) {
    record->SecureMaxkb = record->Maxkb;
    record->SecureMaxfiles = record->Maxfiles;
    record->SecureMaxtime = record->Maxtime;
    return true;
  }
  return read_word(f, &record->SecureMaxkb) && read_word(f, &record->SecureMaxfiles) &&
         read_word(f, &record->SecureMaxtime);
}

void put_word(std::string* out, std::uint16_t value) {
  out->push_back(static_cast<char>(value % 256));
  out->push_back(static_cast<char>(value / 256));
}

}  // namespace

ConfigReadResult read_config(const std::string& path, bool accept_revision_8,
                             ConfigRecord* record) {
  FilePtr f(platform::open_regular_file(path, platform::Links::kFollow));
  if (!f) return ConfigReadResult::kCannotOpen;
  // An empty file yields EOF, which matches no revision, hence kWrongRevision.
  int revision = std::fgetc(f.get());
  if (revision != 9 && !(revision == 8 && accept_revision_8))
    return ConfigReadResult::kWrongRevision;
  // Fields are read into a local copy so |record| stays as it was on kUnusable; bytes past
  // SecureMaxtime are never read.
  ConfigRecord read;
  if (!read_fields(f.get(), revision, &read)) return ConfigReadResult::kUnusable;
  *record = read;
  return revision == 9 ? ConfigReadResult::kRevision9 : ConfigReadResult::kRevision8;
}

std::string encode_config(const ConfigRecord& record) {
  std::string out;
  out.push_back(9);
  put_word(&out, record.OwnAddress.zone);
  put_word(&out, record.OwnAddress.net);
  put_word(&out, record.OwnAddress.node);
  put_word(&out, record.OwnAddress.point);
  out += record.SysopName;
  out.push_back(0);
  out += record.Logfile;
  out.push_back(0);
  for (std::uint16_t v : {record.Maxkb, record.Minbps, record.Maxfiles, record.Maxtime,
                          record.SecureMaxkb, record.SecureMaxfiles, record.SecureMaxtime})
    put_word(&out, v);
  // read_config stops before this end byte and never checks it.
  out.push_back(0);
  return out;
}

ConfigWriteResult write_config(const std::string& path, const ConfigRecord& record) {
  const std::string temp_path = path + ".new";
  std::FILE* f = platform::open_regular_file(temp_path, "wb", platform::Links::kRefuse);
  if (!f) return ConfigWriteResult::kCannotCreate;
  const std::string bytes = encode_config(record);
  // Sync and close run even after a short write, so the handle is always closed; each failure
  // clears |ok|.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = platform::sync_file(f) && ok;
  ok = (std::fclose(f) == 0) && ok;
  // Only a fully written and synced file is moved over the target; on any failure the .new file is
  // removed instead.
  if (ok) ok = platform::replace_file(temp_path, path);
  if (!ok) {
    std::remove(temp_path.c_str());
    return ConfigWriteResult::kWriteFailed;
  }
  return ConfigWriteResult::kWritten;
}
