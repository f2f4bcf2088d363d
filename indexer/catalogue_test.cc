/*
 * Tests how catalogue fields and HTML pages escape text, which previous catalogues PreviousSums
 * accepts and how it matches a file against one, and how sum_file() sums a file and refuses one
 * whose length is not the one it was given. A damaged catalogue must give one fixed reason and
 * keep no sums at all, so that a later lookup can never find a sum from it.
 */
#include "catalogue.h"

#include <gtest/gtest.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// Each case pairs a text with its catalogue field and its page form: a tab is "\t" in a field and
// a blank on a page, and bytes from 0x80 pass through a field unchanged but become numbered
// references on a page.
TEST(CatalogueTest, FieldsAndPagesEscapeWhatCouldForgeThem) {
  const struct {
    std::string text, field, html;
  } cases[] = {
      {"README.TXT", "README.TXT", "README.TXT"},
      {"a\tb\\c", "a\\tb\\\\c", "a b\\c"},
      {"one\ntwo\r", "one\\ntwo\\r", "one<br>two"},
      {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F", "[2J"},
      {std::string("nul\0x", 5), "nul\\x00x", "nulx"},
      {"<script>alert('x\")</script>&amp;",
       "<script>alert('x\")</script>&amp;",
       "&lt;script&gt;alert(&#39;x&quot;)&lt;/script&gt;&amp;amp;"},
      {"\x9f\xe0 code page", "\x9f\xe0 code page", "&#159;&#224; code page"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.field, catalogue_field(c.text)) << c.text;
    EXPECT_EQ(c.html, html_escaped(c.text)) << c.text;
  }
}

// The sums every line() carries unless told otherwise, in the forms the header requires: 8 hex
// digits in capitals, then 64 in small letters.
const std::string kCrc = "CBF43926";
const std::string kSha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// One catalogue line in area /srv/pub/ with size 9 and modified time 1700000000, so find() is
// asked with key "/srv/pub/\t" plus the name, size 9 and that time.
std::string line(const std::string& name, const std::string& crc = kCrc,
                 const std::string& sha = kSha, const std::string& changed = "1700000000123456789") {
  return name + "\t/srv/pub/\t9\t1700000000\t" + changed + "\t" + crc + "\t" + sha +
         "\tA file\\nof two lines\n";
}

// The sums of a previous catalogue are kept only for the same file, and
// only from a catalogue that is whole and sound.
TEST(CatalogueTest, PreviousSumsAreTakenOnlyFromASoundCatalogue) {
  ScratchDir dir;
  const std::string path = dir.file("CATALOG.TSV");
  // A directory listed twice lists its files twice; a file summed while
  // its change time could not be read is never taken for the same again.
  write_file(path, kCatalogueHeader + line("A.ZIP") + line("B\\tC.ZIP", "-", "-", "0") +
                       line("A.ZIP") + line("D.ZIP", kCrc, kSha, "0") + "#end 4\n");
  PreviousSums sums;
  std::string reason;
  ASSERT_TRUE(sums.read(path, &reason)) << reason;
  // Only A.ZIP is kept: its two lines carry the same sums and count once, while B's unreadable
  // sums and D's changed time of 0 are never kept.
  EXPECT_EQ(1u, sums.size());
  const FileSums* kept = sums.find("/srv/pub/\tA.ZIP", 9, 1700000000, 1700000000123456789);
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(kCrc, kept->Crc32);
  EXPECT_EQ(kSha, kept->Sha256);
  // Any change of the file's identity, or one that cannot be told, sums it again.
  EXPECT_EQ(nullptr, sums.find("/srv/pub/\tA.ZIP", 10, 1700000000, 1700000000123456789));
  EXPECT_EQ(nullptr, sums.find("/srv/pub/\tA.ZIP", 9, 1700000001, 1700000000123456789));
  EXPECT_EQ(nullptr, sums.find("/srv/pub/\tA.ZIP", 9, 1700000000, 1700000000123456790));
  // A changed time of 0 given to find() means it cannot be told, so even the kept sums are not
  // returned.
  EXPECT_EQ(nullptr, sums.find("/srv/pub/\tA.ZIP", 9, 1700000000, 0));
  EXPECT_EQ(nullptr, sums.find("/srv/other/\tA.ZIP", 9, 1700000000, 1700000000123456789));
  EXPECT_EQ(nullptr, sums.find("/srv/pub/\tD.ZIP", 9, 1700000000, 0));

  // Each of these must fail with its reason; a last line without its LF counts as not written
  // whole.
  const struct {
    std::string text, reason;
  } damaged[] = {
      {"", "it was not written whole"},
      {kCatalogueHeader + line("A.ZIP"), "it was not written whole"},
      {kCatalogueHeader + line("A.ZIP") + "#end 1", "it was not written whole"},
      {kCatalogueHeader + line("A.ZIP") + "#end 2\n", "its last line does not count its files"},
      {kCatalogueHeader + line("A.ZIP") + "#end 1\n" + line("B.ZIP"), "text follows its last line"},
      {"# another catalogue\n" + line("A.ZIP") + "#end 1\n",
       "its first line is not the catalogue's"},
      {kCatalogueHeader + line("A.ZIP", "cbf43926") + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A.ZIP", "CBF4392") + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A.ZIP", kCrc, kSha.substr(1)) + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A.ZIP", "-", kSha) + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A.ZIP", kCrc, kSha, "-5") + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A\x1b.ZIP") + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A\\q.ZIP") + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A\\x4.ZIP") + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A.ZIP\textra") + "#end 1\n", "a line is damaged"},
      {kCatalogueHeader + line("A.ZIP") + line("A.ZIP", "CBF43927") + "#end 2\n",
       "a file is listed twice with different sums"},
      {kCatalogueHeader + line(std::string(70000, 'A')) + "#end 1\n", "a line is too long"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.text.substr(0, 200));
    write_file(path, c.text);
    // The same object is read again after a successful read that kept one file, so a failing read
    // must also drop what an earlier read kept.
    EXPECT_FALSE(sums.read(path, &reason));
    EXPECT_EQ(c.reason, reason);
    EXPECT_EQ(0u, sums.size());
  }
  // A missing catalogue is a failure too, with its own reason.
  EXPECT_FALSE(sums.read(dir.file("none"), &reason));
  EXPECT_EQ("there is none", reason);
}

TEST(CatalogueTest, SumsAFileInChunks) {
  ScratchDir dir;
  const std::string path = dir.file("big");
  // The expected SHA-256 shows that the pieces read from a file of a million bytes are joined in
  // order.
  write_file(path, std::string(1000000, 'a'));
  FileSums sums;
  std::string reason;
  ASSERT_TRUE(sum_file(path, 1000000, &sums, &reason)) << reason;
  EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", sums.Sha256);
  EXPECT_EQ(8u, sums.Crc32.size());
  // Bytes that do not match the size the search found are not the file listed.
  EXPECT_FALSE(sum_file(path, 999999, &sums, &reason));
  EXPECT_EQ("it changed while it was read", reason);
  EXPECT_FALSE(sum_file(dir.file("missing"), 1, &sums, &reason));
  // A directory at the path cannot be summed as a file, so the call fails.
  EXPECT_FALSE(sum_file(dir.path(), 1, &sums, &reason));
}

}  // namespace
