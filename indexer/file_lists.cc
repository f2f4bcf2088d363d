#include "file_lists.h"

#include <algorithm>

#include "files_bbs.h"
#include "index_writer.h"
#include "text.h"

const char kAllFilesListName[] = "ALLFILES.TXT";
const char kNewFilesListName[] = "NEWFILES.TXT";

namespace {

constexpr std::size_t kWriteBuffer = 1 << 16;
constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;

std::string node_words(const ListHeader& header) {
  return header.Node.empty() ? std::string("this node") : header.Node;
}

std::string all_files_header(const ListHeader& header) {
  return "All files of " + node_words(header) + "\r\nListed " +
         list_date_and_time(header.Now) + "\r\n";
}

std::string new_files_header(const ListHeader& header) {
  return "New files of " + node_words(header) +
         format("\r\nFiles of the last %d day%s, newest first, listed ", header.NewFilesDays,
                header.NewFilesDays == 1 ? "" : "s") +
         list_date_and_time(header.Now) + "\r\n";
}

// The order within a directory: by name as callers see names, in
// capitals; the bytes as they are decide between names alike in capitals.
bool lists_before(const ListedFile* a, const ListedFile* b) {
  const int order = a->CapitalName.compare(b->CapitalName);
  return order != 0 ? order < 0 : a->Name < b->Name;
}

std::string count_line(std::uint64_t count) {
  return format("\r\n%llu file%s.\r\n", static_cast<unsigned long long>(count),
                count == 1 ? "" : "s");
}

}  // namespace

// The sorter's temporary files have no name to show.
void FileLists::note_sorter_failure() {
  if (!sorter_.error().empty())
    failure_.note("a temporary file of " + new_.path(), sorter_.error());
}

bool FileLists::create(const std::string& all_path, const std::string& new_path,
                       const ListHeader& header) {
  if (!all_.create(all_path) || !new_.create(new_path)) return false;
  for (ReplacingOutput* out : {&all_, &new_})
    std::setvbuf(out->file(), nullptr, _IOFBF, kWriteBuffer);
  new_since_ = header.Now - header.NewFilesDays * kSecondsPerDay;
  all_.write(all_files_header(header));
  new_.write(new_files_header(header));
  return ok();
}

void FileLists::add_directory(const std::string& path, const DescriptionFiles& descriptions,
                              std::vector<ListedFile>* files) {
  if (files->empty()) return;
  // Sorted by pointer: a file with its strings is costly to move.
  order_.clear();
  for (ListedFile& file : *files) order_.push_back(&file);
  std::sort(order_.begin(), order_.end(), lists_before);
  describe_files(descriptions.FilesBbs.empty() ? std::string() : path + descriptions.FilesBbs);
  add_area(path, descriptions.DirBbs.empty() ? path : area_heading(path + descriptions.DirBbs, path));
}

// Gives the files of the directory the descriptions its FILES.BBS holds for
// them; a name described twice keeps the first.
void FileLists::describe_files(const std::string& files_bbs) {
  descriptions_.clear();
  FilesBbsReader reader;
  if (files_bbs.empty() || !reader.open(files_bbs)) return;
  FilesBbsEntry entry;
  std::string name;
  // Most FILES.BBS list their files in order: the file after the last one
  // found is tried before a search.
  auto expected = order_.begin();
  while (reader.next(&entry)) {
    if (entry.Description.empty()) continue;
    name = to_capitals(entry.Name);
    auto it = expected;
    if (it == order_.end() || (*it)->CapitalName != name)
      it = std::lower_bound(
          order_.begin(), order_.end(), name,
          [](const ListedFile* file, const std::string& key) { return file->CapitalName < key; });
    for (; it != order_.end() && (*it)->CapitalName == name; ++it) {
      expected = std::next(it);
      if ((*it)->DescriptionSize != 0) continue;
      (*it)->DescriptionAt = descriptions_.size();
      (*it)->DescriptionSize = entry.Description.size();
      descriptions_ += entry.Description;
    }
  }
}

void FileLists::add_area(const std::string& path, const std::string& heading) {
  if (!ok()) return;
  if (catalogue_) catalogue_->begin_area(heading);
  // The area goes out in one write; each new file's entry is taken from it.
  area_text_ = "\r\n";
  append_heading(heading, &area_text_);
  for (const ListedFile* file : order_) {
    const std::size_t start = area_text_.size();
    const FileEntry entry{
        file->Name, file->Size, file->ModifiedTime,
        std::string_view(descriptions_).substr(file->DescriptionAt, file->DescriptionSize)};
    append_file_entry(entry, dates_, &area_text_);
    if (catalogue_) catalogue_->add_file(path, entry);
    if (file->ModifiedTime >= new_since_)
      sorter_.add(file->ModifiedTime,
                  std::string_view(area_text_).substr(start, area_text_.size() - start));
  }
  if (catalogue_) catalogue_->end_area();
  all_count_ += order_.size();
  all_.write(area_text_);
  note_sorter_failure();
}

bool FileLists::finish() {
  if (!ok()) return false;
  all_.write(count_line(all_count_));
  if (sorter_.count() != 0) new_.write("\r\n");
  if (!sorter_.write_sorted([this](const std::string& text) { new_.write(text); }))
    note_sorter_failure();
  new_.write(count_line(sorter_.count()));
  return all_.sync() && new_.sync();
}

bool FileLists::commit() {
  return all_.commit() && new_.commit();
}
