/*
 * Tests the session record against its decoder, the CR LF conversion on whole texts and on every
 * two-piece split, and copy_request_list() over many reads, stream errors and byte caps.
 */
#include "processor_input.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The processor's own reader is the judge of the record.
TEST(SessionRecordTest, TheProcessorReadsBackNameAndAddress) {
  FidoAddress caller;
  caller.zone = 2;
  caller.net = 240;
  caller.node = 40000;
  caller.point = 7;
  std::string record = caller_session_record("Cal Q Ler", caller);
  ASSERT_EQ(kSessionRecordSize, record.size());
  SessionInfo info = decode_session_record(record);
  EXPECT_EQ("Cal_Q_Ler", info.RemoteName);
  EXPECT_EQ(2, info.RemoteAddress.zone);
  EXPECT_EQ(240, info.RemoteAddress.net);
  EXPECT_EQ(40000, info.RemoteAddress.node);
  EXPECT_EQ(7, info.RemoteAddress.point);
  // 40000 is 0x9C40, stored low byte first.
  EXPECT_EQ('\x40', record[320]);  // low byte first
  EXPECT_EQ('\x9C', record[321]);
}

TEST(SessionRecordTest, ALongNameIsCutToItsField) {
  std::string name(79, 'N');
  FidoAddress caller;
  caller.zone = 1;
  // Names of 79 to 300 bytes straddle the 80-byte cut, and the empty name checks the other end;
  // bytes after the name stay zero up to offset 316.
  for (const std::string& sysop : {name, name + "X", name + "XY", std::string(300, 'Z'), std::string()}) {
    std::string record = caller_session_record(sysop, caller);
    ASSERT_EQ(kSessionRecordSize, record.size());
    std::string expected = sysop.substr(0, 80);
    EXPECT_EQ(expected.size(), static_cast<unsigned char>(record[81]));
    EXPECT_EQ(expected, decode_session_record(record).RemoteName);
    EXPECT_EQ(std::string(234 - expected.size(), '\0'), record.substr(82 + expected.size(), 234 - expected.size()));
    EXPECT_EQ(1, decode_session_record(record).RemoteAddress.zone);
  }
}

TEST(RequestListTest, EveryLineEndsInCrLf) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"README.TXT\n*.ZIP\n", "README.TXT\r\n*.ZIP\r\n"},
      {"README.TXT\r\n*.ZIP\r\n", "README.TXT\r\n*.ZIP\r\n"},
      {"A\r\nB\nC\r\n", "A\r\nB\r\nC\r\n"},
      {"A\nLAST", "A\r\nLAST\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"", ""},
      {"FILE !PASSWORD\n", "FILE !PASSWORD\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, with_crlf_line_ends(c.in)) << c.in;
    // The bridge gets the list in pieces: where they meet must not matter,
    // not even between a CR and its LF.
    const std::string in = c.in;
    // cut runs from 0 to in.size(), so every split point is tried, including an empty first or
    // last piece.
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
      CrlfLineEnds line_ends;
      std::string out;
      line_ends.add(std::string_view(in).substr(0, cut), &out);
      line_ends.add(std::string_view(in).substr(cut), &out);
      line_ends.finish(&out);
      EXPECT_EQ(c.out, out) << c.in << " cut at " << cut;
    }
  }
}

// More than one read's worth, with a CR LF across the reads.
TEST(RequestListTest, TheCopyTurnsOverAListOfManyReads) {
  // 65535 'A's put the CR as the last byte of the first 64 KiB read and its LF at the start of the
  // second, so last_ must carry across reads.
  std::string list(64 * 1024 - 1, 'A');
  list += "\r\nB\nC";
  std::FILE* from = std::tmpfile();
  std::FILE* to = std::tmpfile();
  ASSERT_TRUE(from && to);
  std::fwrite(list.data(), 1, list.size(), from);
  std::rewind(from);
  EXPECT_EQ(CopyResult::kCopied, copy_request_list(from, to));
  std::rewind(to);
  // Leaves room for the three bytes the conversion adds here: one CR before the LF after B and a
  // CR LF after C.
  std::string copy(list.size() + 10, '\0');
  copy.resize(std::fread(&copy[0], 1, copy.size(), to));
  EXPECT_EQ(std::string(64 * 1024 - 1, 'A') + "\r\nB\r\nC\r\n", copy);
  std::fclose(from);
  std::fclose(to);

#ifndef _WIN32  // /dev/full and a stream that cannot be read: POSIX
  // /dev/null opened for writing cannot be read, so fread fails and ferror gives kReadError.
  std::FILE* unreadable = std::fopen("/dev/null", "w");
  // Writes to /dev/full fail; the error shows at fwrite or at the final fflush, and either way the
  // result is kWriteError.
  std::FILE* full = std::fopen("/dev/full", "w");
  std::FILE* some = std::tmpfile();
  std::FILE* sink = std::tmpfile();
  ASSERT_TRUE(unreadable && full && some && sink);
  EXPECT_EQ(CopyResult::kReadError, copy_request_list(unreadable, sink));
  std::fputs("README.TXT\n", some);
  std::rewind(some);
  EXPECT_EQ(CopyResult::kWriteError, copy_request_list(some, full));
  for (std::FILE* f : {unreadable, full, some, sink}) std::fclose(f);
#endif
}

// A cap stops the copy; the line it splits gets no line end, so that the
// processor never reads a part of a name as a name.
TEST(RequestListTest, TheCopyStopsAtItsCap) {
  // Worked caps: "A\nBC\n" under cap 6 leaves left at 1, so it is kCopied. Under cap 4, fgetc
  // finds the last '\n' after "A\nBC", so it is kCut and "BC" keeps no line end. Cap 6 on
  // "A\nBC\nD\n" likewise leaves "D" bare.
  struct Case {
    const char* in;
    std::size_t cap;
    CopyResult result;
    const char* out;
  } cases[] = {
      {"A\nBC\n", 6, CopyResult::kCopied, "A\r\nBC\r\n"},
      {"A\nBC", 5, CopyResult::kCopied, "A\r\nBC\r\n"},
      {"A\nBC\nD\n", 5, CopyResult::kCut, "A\r\nBC\r\n"},
      {"A\nBC\nD\n", 6, CopyResult::kCut, "A\r\nBC\r\nD"},
      {"A\nBC\n", 4, CopyResult::kCut, "A\r\nBC"},
      {"A\r\nB\r\n", 3, CopyResult::kCut, "A\r\n"},
      {"A\r\nB\r\n", 2, CopyResult::kCut, "A\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::FILE* from = std::tmpfile();
    std::FILE* to = std::tmpfile();
    ASSERT_TRUE(from && to);
    std::fputs(c.in, from);
    std::rewind(from);
    EXPECT_EQ(c.result, copy_request_list(from, to, c.cap));
    std::rewind(to);
    // Zeroed, and 64 bytes hold every expected output.
    char copy[64] = {};
    EXPECT_EQ(c.out, std::string(copy, std::fread(copy, 1, sizeof copy, to)));
    std::fclose(from);
    std::fclose(to);
  }
}

}  // namespace
