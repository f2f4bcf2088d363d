/*
 * Checks answer_from_lookup against a plain scan of the same name index. Each test writes a fresh
 * index and lookup with IndexWriter. from_lookup then runs a request through LineFilter,
 * lookup_ranges and answer_from_lookup, while plain() reads the whole index with the filter
 * installed; both keep only the lines match_name selects. Further cases cover requests only a scan
 * can answer, too many lines, an empty index, lookups damaged byte by byte, and files of the wrong
 * kind in the lookup's place.
 */
#include "lookup_search.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fifo_guard.h"
#include "file_util.h"
#include "index_writer.h"
#include "name_lookup.h"
#include "name_match.h"
#include "scratch_dir.h"
#include "text.h"

namespace {

// The generation that sync() stamps and that every check() demands; a lookup with another
// generation opens as kOtherIndex.
constexpr std::uint64_t kGeneration = 6;

// Names that sort next to each other in capitals, with and without dots,
// code page letters above 0x7F, wildcards in the name itself, and names
// enough that the searches go through many steps.
std::vector<std::string> index_names() {
  std::vector<std::string> names = {
      "FOO", "FOO.", "foo.zip", "FOO.ZIP", "FOOD.ZIP", "FO", "Foo.Zip.Bak", "A.B.C", "A.B",
      "a.bc", "NODELIST.Z01", "nodelist.z02", "NODELIST.Z12", "NODELIST.A42", "NODELIST",
      "\x8eRGER.TXT", "\x84rger.txt", "ZZZ", "readme", "README.TXT", "X*Y.ZIP", "X?Y.ZIP",
      "[x] name.txt", "linux-6.1.tar.gz", "Linux-6.2.tar.gz", "!MAGIC"};
  // 7919 and 3000 share no factor, so i * 7919 % 3000 hits each number below 3000 once, out of
  // order. For example, i = 1 gives FILE1919.ZIP, and every i divisible by 3 gives the mixed-case
  // form, such as file0000.Zip for i = 0.
  for (int i = 0; i < 3000; ++i)
    names.push_back(format(i % 3 ? "FILE%04d.ZIP" : "file%04d.Zip", (i * 7919) % 3000));
  return names;
}

std::string line_text(const NameIndexLine& line) {
  return std::string(line.Name) + ";" + std::string(line.DirectoryOrTarget) + ";" +
         std::string(line.SizeAndFlag);
}

bool selects(const std::vector<std::string>& requested, std::string_view name) {
  for (const std::string& r : requested)
    if (match_name(name, r)) return true;
  return false;
}

LineFilter filter_of(const std::vector<std::string>& requested) {
  LineFilter filter;
  for (const std::string& r : requested) filter.add(CapitalName(r));
  return filter;
}

class LookupSearchTest : public ::testing::Test {
 protected:
  // Every test starts from this index; a test that needs another one calls write_index again over
  // the same paths.
  void SetUp() override { write_index(index_names()); }

  // An index as kltidx2 writes it: a name with "!" is a magic name, the
  // others are files, spread over three directories.
  void write_index(const std::vector<std::string>& names) {
    IndexWriter writer;
    ASSERT_TRUE(writer.create(names_path(), dir_.file("DIRS.KLT"), lookup_path()));
    int n = 0;
    for (const std::string& name : names) {
      // A leading '!' marks a magic line, written under the rest of the name, so "!MAGIC" becomes
      // the name MAGIC.
      if (name[0] == '!')
        ASSERT_EQ(Refusal::kNone, writer.write_magic_line(name.substr(1), "/m/target"));
      else
        ASSERT_EQ(Refusal::kNone, writer.write_file_line(name, 1 + n % 3, 100 + n, n % 5 == 0));
      // n counts magic lines too, so the k-th name gets directory 1 + k % 3, size 100 + k, and the
      // flag when k % 5 == 0; NODELIST.Z01 at k = 10 becomes ";2;110S".
      ++n;
    }
    // Both indexes are committed only after sync() has stamped kGeneration.
    ASSERT_TRUE(writer.sync(kGeneration) && writer.commit_directory_index() &&
                writer.commit_name_index());
  }

  // The lines the plain scan hands over that a requested name selects.
  std::vector<std::string> plain(const std::vector<std::string>& requested) {
    NameIndexReader reader;
    EXPECT_TRUE(reader.open(names_path()));
    // The installed filter only skips lines. selects() still applies the rule, because the filter
    // passes lines the rule may turn away.
    filter_of(requested).install(&reader);
    std::vector<std::string> lines;
    NameIndexLine line;
    while (reader.next(&line))
      if (selects(requested, line.Name)) lines.push_back(line_text(line));
    return lines;
  }

  // The same from the lookup; |handed| counts every line handed over.
  LookupAnswer from_lookup(const std::vector<std::string>& requested,
                           std::vector<std::string>* lines, std::size_t* handed = nullptr) {
    NameIndexReader reader;
    EXPECT_TRUE(reader.open(names_path()));
    NameLookupReader lookup;
    EXPECT_TRUE(lookup.open(lookup_path()));
    std::uint64_t size = 0;
    EXPECT_TRUE(reader.size(&size));
    // check() compares the lookup with kGeneration and the name index's size; anything but kOpened
    // fails here, before any search.
    EXPECT_EQ(NameLookupReader::Opened::kOpened, lookup.check(kGeneration, size));
    const LineFilter filter = filter_of(requested);
    std::vector<NameRange> ranges;
    // False would mean the request needs a scan, so every request given to from_lookup must have a
    // literal start.
    EXPECT_TRUE(filter.lookup_ranges(&ranges));
    std::size_t count = 0;
    const LookupAnswer answer =
        answer_from_lookup(lookup, reader, ranges, filter, [&](const NameIndexLine& line) {
          ++count;
          if (selects(requested, line.Name)) lines->push_back(line_text(line));
          return true;
        });
    if (handed) *handed = count;
    return answer;
  }

  std::string names_path() const { return dir_.file("NAMES.KLT"); }
  std::string lookup_path() const { return dir_.file("LOOKUP.KLT"); }

  ScratchDir dir_;
};

TEST_F(LookupSearchTest, AnswersWhatThePlainScanAnswersInIndexOrder) {
  // Covers letter case, an empty extension against a trailing dot, wildcards in either part, bytes
  // above 0x7F, wildcards inside index names, a repeated name, an absent name and several names at
  // once. Each must be answered from the lookup with exactly the scan's lines.
  const std::vector<std::vector<std::string>> requests = {
      {"FOO"}, {"foo.zip"}, {"FOO."}, {"FOO.*"}, {"FO*"}, {"FOO.ZIP", "FO*"}, {"FOO.ZIP", "FOO.ZIP"},
      {"A.B.C"}, {"A.*"}, {"A.B?"}, {"a.b*"}, {"NODELIST.Z??"}, {"nodelist.z1?"}, {"NODELIST"},
      {"NODELIST.*"}, {"\x8e*"}, {"\x84RGER.TXT"}, {"x*y.zip"}, {"X?Y.ZIP"}, {"README"},
      {"readme.*"}, {"NOPE"}, {"ZZZ", "ZZ*"}, {"FILE00*"}, {"file1234.zip"}, {"LINUX-6*"},
      {"[X] NAME.TXT"}, {"MAGIC"}, {"L"}, {"FILE0001.ZIP", "NODELIST.Z01", "README"}};
  for (const auto& requested : requests) {
    std::vector<std::string> got;
    EXPECT_EQ(LookupAnswer::kAnswered, from_lookup(requested, &got)) << requested[0];
    EXPECT_EQ(plain(requested), got) << requested[0];
  }
  // NODELIST.A42 is left out because its extension does not start with Z. The other three come in
  // index order with the fields write_index gave k = 10, 11 and 12.
  std::vector<std::string> got;
  from_lookup({"NODELIST.Z??"}, &got);
  EXPECT_EQ((std::vector<std::string>{"NODELIST.Z01;2;110S", "nodelist.z02;3;111 ",
                                      "NODELIST.Z12;1;112 "}),
            got);
}

TEST_F(LookupSearchTest, NamesWithoutALiteralStartAreLeftToTheScan) {
  // Each list holds a name whose name part starts with a wildcard, so lookup_ranges_of finds no
  // literal start, and the whole filter needs a scan even beside literal names.
  for (const std::vector<std::string>& requested :
       std::vector<std::vector<std::string>>{{"*.ZIP"}, {"?OO"}, {"FOO", "*"}, {"*.*"}}) {
    std::vector<NameRange> ranges;
    EXPECT_FALSE(filter_of(requested).lookup_ranges(&ranges)) << requested.back();
  }
  // A search of all names ("%FIND") beside a literal name.
  LineFilter search = filter_of({"FOO"});
  // add_every_line turns lookup_ranges false although FOO alone has a range.
  search.add_every_line();
  std::vector<NameRange> ranges;
  EXPECT_FALSE(search.lookup_ranges(&ranges));
}

TEST_F(LookupSearchTest, ManyLinesAreLeftToTheScan) {
  std::vector<std::string> got;
  std::size_t handed = 0;
  // FILE* selects all 3000 generated names; kTooMany must come before a single line is handed
  // over.
  EXPECT_EQ(LookupAnswer::kTooMany, from_lookup({"FILE*"}, &got, &handed));
  EXPECT_EQ(0u, handed);
}

TEST_F(LookupSearchTest, AnEmptyIndexHasNothingToFind) {
  // An index written from no names: the ranges still search, find nothing, and answer kAnswered.
  write_index({});
  std::vector<std::string> got;
  EXPECT_EQ(LookupAnswer::kAnswered, from_lookup({"FOO", "BAR*"}, &got));
  EXPECT_TRUE(got.empty());
}

// Eight bytes of |bytes| at |at|, least significant first.
void put_number(std::string* bytes, std::size_t at, std::uint64_t value) {
  // Little-endian, as get_number reads it back; the lookup's header numbers and entries are
  // patched with it.
  for (int i = 0; i < 8; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::uint64_t get_number(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  // Starts at the byte at at + 7, so that byte ends up most significant.
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A damaged lookup is found out before a line is handed over: when it is
// opened, or where a search reads it.
TEST_F(LookupSearchTest, ADamagedLookupHandsOverNothing) {
  // In the lookup, the numbers at bytes 8, 16 and 24 are compared with the generation, the name
  // index's size and the entry count. From byte 32 follow 8-byte name-index offsets, one per
  // entry, then one check number per block of 512 entries.
  const std::string good = read_file(lookup_path());
  const std::size_t entries = get_number(good, 24);
  // The entry halfway through; with 3026 entries this would be 32 + 8 * 1513 = 12136.
  const std::size_t middle = 32 + 8 * (entries / 2);
  std::uint64_t names_size = 0;
  {
    NameIndexReader reader;
    ASSERT_TRUE(reader.open(names_path()) && reader.size(&names_size));
  }
  // The entries of NODELIST.Z01 and nodelist.z02 lie side by side.
  std::size_t z01 = 0;
  const std::string names = read_file(names_path());
  // Finds the entry pointing at the NODELIST.Z01 line; the assert below needs one, since 0 is
  // never an entry position.
  for (std::size_t at = 32; at < 32 + 8 * entries; at += 8) {
    if (names.compare(get_number(good, at), 13, "NODELIST.Z01;") == 0) z01 = at;
  }
  ASSERT_NE(0u, z01);
  // A lookup written wrong has its check numbers right: the search's own
  // checks must find it out.
  const auto with_checks = [entries](std::string* b) {
    for (std::size_t block = 0; block * 512 < entries; ++block) {
      std::vector<std::uint64_t> offsets;
      for (std::size_t i = block * 512; i < std::min(entries, block * 512 + 512); ++i)
        offsets.push_back(get_number(*b, 32 + 8 * i));
      put_number(b, 32 + 8 * entries + 8 * block,
                 lookup_block_check(offsets.data(), offsets.size()));
    }
  };
  struct Damage {
    const char* what;
    std::function<void(std::string*)> change;
    NameLookupReader::Opened opened;
    bool written_wrong;  // the check numbers fit
  };
  using Opened = NameLookupReader::Opened;
  // The first eight cases fail in check(). The next two pass check() but keep the good lookup's
  // check numbers. The last four get fresh check numbers, so only the search can find them out.
  const std::vector<Damage> damages = {
      {"another format", [](std::string* b) { (*b)[7] = '2'; }, Opened::kDamaged, false},
      {"cut short", [](std::string* b) { b->pop_back(); }, Opened::kDamaged, false},
      {"a byte too many", [](std::string* b) { b->push_back('\0'); }, Opened::kDamaged, false},
      {"no header", [](std::string* b) { b->resize(20); }, Opened::kDamaged, false},
      {"entries beyond any index", [](std::string* b) { put_number(b, 24, ~0ULL / 4); },
       Opened::kDamaged, false},
      {"fewer entries", [](std::string* b) { put_number(b, 24, get_number(*b, 24) - 1); },
       Opened::kDamaged, false},
      {"another generation", [](std::string* b) { put_number(b, 8, kGeneration + 2); },
       Opened::kOtherIndex, false},
      {"another name index", [&](std::string* b) { put_number(b, 16, names_size + 1); },
       Opened::kOtherIndex, false},
      {"a byte changed", [&](std::string* b) { (*b)[middle + 1] ^= 0x10; }, Opened::kOpened,
       false},
      {"names out of order",
       [&](std::string* b) {
         // Swaps entry 0 with the NODELIST.Z01 entry, breaking the sorted order inside a searched
         // stretch.
         put_number(b, z01, get_number(*b, 32));
         put_number(b, 32, get_number(good, z01));
       },
       Opened::kOpened, false},
      {"an offset past the end", [&](std::string* b) { put_number(b, middle, names_size); },
       Opened::kOpened, true},
      {"an offset far past the end", [&](std::string* b) { put_number(b, middle, ~0ULL); },
       Opened::kOpened, true},
      {"an offset inside a line",
       [&](std::string* b) { put_number(b, middle, get_number(*b, middle) + 1); },
       Opened::kOpened, true},
      {"a line twice, another missing",
       [&](std::string* b) { put_number(b, z01 + 8, get_number(*b, z01)); }, Opened::kOpened,
       true},
  };
  for (const Damage& damage : damages) {
    std::string bytes = good;
    damage.change(&bytes);
    // Cases not written wrong keep the check numbers of the good lookup.
    if (damage.written_wrong) with_checks(&bytes);
    write_file(lookup_path(), bytes);
    NameIndexReader reader;
    ASSERT_TRUE(reader.open(names_path()));
    NameLookupReader lookup;
    ASSERT_TRUE(lookup.open(lookup_path()));
    EXPECT_EQ(damage.opened, lookup.check(kGeneration, names_size)) << damage.what;
    // A lookup that check() turns away never reaches the search.
    if (damage.opened != Opened::kOpened) continue;
    std::vector<NameRange> ranges;
    const LineFilter filter = filter_of({"NODELIST.Z??", "FOO.ZIP"});
    ASSERT_TRUE(filter.lookup_ranges(&ranges));
    std::size_t handed = 0;
    EXPECT_EQ(LookupAnswer::kDamaged,
              answer_from_lookup(lookup, reader, ranges, filter, [&](const NameIndexLine&) {
                ++handed;
                return true;
              }))
        << damage.what;
    // Whatever the damage, nothing may be handed over before kDamaged.
    EXPECT_EQ(0u, handed) << damage.what;
  }
}

#ifndef _WIN32
// The lookup lies in the base directory: a FIFO, a link or a directory put
// in its place is no lookup, and opening it never waits (the request then
// scans).
TEST_F(LookupSearchTest, WhatIsNoRegularFileIsNoLookup) {
  // Kept so the link case can copy it elsewhere after the lookup path is replaced.
  const std::string good = read_file(lookup_path());
  struct Case {
    const char* what;
    std::function<int(const std::string&)> make;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644); }},
      {"a link to the lookup",
       [&](const std::string& p) {
         write_file(dir_.file("elsewhere"), good);
         return symlink(dir_.file("elsewhere").c_str(), p.c_str());
       }},
      {"a directory", [](const std::string& p) { return mkdir(p.c_str(), 0755); }},
  };
  for (const Case& c : cases) {
    // On the first pass this removes the lookup written in SetUp; later it removes nothing.
    unlink(lookup_path().c_str());
    ASSERT_EQ(0, c.make(lookup_path())) << c.what;
    {
      // The guard watches the path while open() runs; had_to_unblock tells whether open() was left
      // waiting on it.
      FifoGuard guard(lookup_path(), 3000);
      NameLookupReader lookup;
      EXPECT_FALSE(lookup.open(lookup_path())) << c.what;
      EXPECT_FALSE(guard.had_to_unblock()) << c.what << ": the lookup was waited for";
    }
    // rmdir clears the directory case; for the FIFO and the link it fails, and unlink removes
    // them.
    if (rmdir(lookup_path().c_str()) != 0) unlink(lookup_path().c_str());
  }
}
#endif

}  // namespace
