// The request processor as the mailer runs it: real binary, real files,
// exact bytes of the reply, the response list, the console and the log.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "config.h"
#include "file_util.h"
#include "mailer_standin.h"
#include "packet_reader.h"
#include "platform.h"
#include "match_cases.h"
#include "sample_config.h"
#include "scratch_dir.h"
#include "stamp_matcher.h"
#include "text.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
const std::string kSep(1, platform::kPathSeparator);


#ifndef _WIN32  // file-size limits are POSIX's
// Limits the size of every file that this process and the programs it
// starts write, as a full disk would; a write past it fails with EFBIG
// instead of raising SIGXFSZ.  Root is held to it as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    saved_signal_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, saved_signal_);
  }

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = SIG_DFL;
};
#endif

// The lines of |text| split at LF, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
    lines.push_back(text.substr(start, lf - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("base");
    work_ = dir_.file("work");
    pub_ = dir_.file("pub") + kSep;
    sysop_ = dir_.file("Sysop") + kSep;
    for (const std::string& d : {base_, work_, pub_, sysop_}) make_directory(d);
    config_ = sample_config("Ada Lovelace");
  }

  void write_config() { write_sample_config(base_, config_); }
  void write_names(const std::string& bytes) { write_file(base_ + kSep + "NAMES.KLT", bytes); }
  void write_dirs(const std::string& bytes) { write_file(base_ + kSep + "DIRS.KLT", bytes); }
  void write_standard_dirs() { write_dirs(pub_ + "\r\n" + sysop_ + "\r\n"); }

  // Index lines for |count| files |prefix|0001 and on in directory
  // |number|, made in |directory| as well, so that they can be sent.
  std::string files_in(const std::string& directory, int number, const std::string& prefix,
                       int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) {
      const std::string name = prefix + format("%04d", i);
      write_file(directory + name, "x");
      lines += name + ";" + std::to_string(number) + ";1 ;\r\n";
    }
    return lines;
  }

  ProcessorRun run(const std::string& request_list) {
    ProcessorRun r = run_with_errors(request_list);
    EXPECT_EQ("", r.errors) << "the processor writes to standard output alone";
    return r;
  }
  // For a run whose log cannot be opened or written, which standard error
  // then says.
  ProcessorRun run_with_errors(const std::string& request_list) {
    plant_indexed_files();
    request_.request_list = request_list;
    return run_request(kBin, base_, work_, request_);
  }

  // The processor sends only files that are there when it answers: every
  // file and magic target that the index names inside the scratch
  // directory is made, of the size the index gives (sparse), as the index
  // builder would have found it.
  void plant_indexed_files() {
    std::vector<std::string> dirs;
    std::istringstream dir_lines(read_file(base_ + kSep + "DIRS.KLT"));
    for (std::string line; std::getline(dir_lines, line);)
      dirs.push_back(line.substr(0, line.find('\r')));
    std::istringstream name_lines(read_file(base_ + kSep + "NAMES.KLT"));
    for (std::string line; std::getline(name_lines, line);) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; fields.size() < 3 && std::getline(split, field, ';');)
        fields.push_back(field);
      if (fields.size() < 3 || fields[0].size() > 200 ||
          fields[0].find_first_of("/\\") != std::string::npos)
        continue;
      std::string path = fields[1];
      if (!path.empty() && path[0] >= '0' && path[0] <= '9') {
        const unsigned long number = std::strtoul(path.c_str(), nullptr, 10);
        if (number < 1 || number > dirs.size()) continue;
        path = dirs[number - 1] + fields[0];
      }
      // A file planted for an earlier index takes the size this one gives.
      if (path.rfind(dir_.path(), 0) != 0 || (file_exists(path) && !planted_.count(path)))
        continue;
      planted_.insert(path);
      std::error_code error;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
      write_file(path, "");
      std::filesystem::resize_file(path, std::strtoull(fields[2].c_str(), nullptr, 10), error);
      EXPECT_FALSE(error) << path << ": " << error.message();
    }
  }

  std::set<std::string> planted_;

  // The lines of the reply text between the greeting and the footer.
  static std::vector<std::string> result_lines(const ReplyPacket& p) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < p.lines.size() && p.lines[i].rfind("the following is a result", 0) != 0) ++i;
    for (i += 2; i < p.lines.size() && p.lines[i] != "Regards"; ++i) out.push_back(p.lines[i]);
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }

  // The packets in the base directory.
  std::vector<std::string> packets() const {
    std::vector<std::string> found;
    for (const std::string& name : directory_entries(base_))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".PKT") == 0) found.push_back(name);
    return found;
  }
  void remove_packets() const {
    for (const std::string& name : packets()) std::remove((base_ + kSep + name).c_str());
  }
  // The one packet in the base directory, for a run whose response list
  // names none.
  ReplyPacket only_packet() const {
    const std::vector<std::string> found = packets();
    EXPECT_EQ(1u, found.size());
    return found.empty() ? ReplyPacket() : read_reply_packet(read_file(base_ + kSep + found[0]));
  }

  ScratchDir dir_;
  std::string base_, work_, pub_, sysop_;
  ConfigRecord config_;
  Request request_;
};

TEST_F(ProcessorTest, WorkedExampleEndToEnd) {
  config_.Maxfiles = 1;
  write_config();
  const std::string magic = dir_.file("magic/files.lst");
  write_names("FILES;" + magic + ";0; \r\nreadme.txt;1;2048 ;\r\nA.zip;1;300000 ;\r\n"
              "B.ZIP;2;500000S;\r\n");
  write_standard_dirs();
  ProcessorRun r = run("readme.txt\r\n*.zip\r\n%HELP\r\nFILES\r\nNOPE.ARJ\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console;

  // The packet is the run's own: "FE", six hex digits, ".PKT".
  ASSERT_EQ(0u, r.packet_path.rfind(base_ + kSep, 0)) << r.packet_path;
  EXPECT_TRUE(std::regex_match(r.packet_path.substr(base_.size() + 1),
                               std::regex("FE[0-9A-F]{6}\\.PKT")))
      << r.packet_path;
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + magic + "\r\n+" + pub_ + "readme.txt\r\n",
            r.response_list);

  ASSERT_TRUE(r.packet.valid);
  const std::vector<std::string> expected_text = {
      "\x01INTL 2:240/1 2:241/5",
      "\x01PID: FENWA 0.995OS2",
      "",
      "Hello Joe,",
      "",
      "the following is a result of your filerequest at 2:241/5.0:",
      "",
      "%HELP          Unknown Metacommand.",
      "FILES          found. ",
      "README.TXT     found. ",
      "A.ZIP          found. Denied because number-limit reached.",
      "B.ZIP          SECURED Sessions only.",
      "NOPE.ARJ       not found.",
      "",
      "Regards",
      "   Ada Lovelace",
      "",
      "FENWA file-request tools - free software for FidoNet nodes",
      "",
      "--- FENWA 0.995OS2",
  };
  EXPECT_EQ(expected_text, r.packet.lines);
  EXPECT_EQ(std::string("\0\0 ", 3), r.packet.tail);
  EXPECT_EQ(std::string("\0\0\0 ", 4), r.packet_bytes.substr(r.packet_bytes.size() - 4));

  EXPECT_EQ("--- <stamp>    up.\n"
            ": Request by: Joe_Sample @ 2:240/1.0\n"
            "- Requested: README.TXT\n"
            "- Requested: *.ZIP\n"
            "- Requested: %HELP\n"
            "? Unknown Metacommand.\n"
            "- Requested: FILES\n"
            "- Requested: NOPE.ARJ\n"
            "+ FILES found. It is Magic " + to_capitals(magic) + "\n"
            "+ README.TXT found. It should be in " + pub_ + " and is 2kB/0 min.\n"
            "+ A.ZIP found. It should be in " + pub_ + " and is 292kB/5 min.exceeded maximum Files.\n"
            "+ B.ZIP found, but SECURED only. \n"
            "+ NOPE.ARJ not found.\n"
            "--- <stamp>    FENWA down.\n",
            unstamp(r.log));

  EXPECT_EQ("Wyncrest RequestProcessor V0.995OS2\n\n"
            "Expecting WQ in " + base_ + "\n"
            "Logfile: FENWA.LOG\n"
            "Maxkb: 0\nMinbps: 0\nMaxfiles: 1\nMaxtime: 0\n\n"
            "- README.TXT\n- *.ZIP\n- %HELP\n- FILES\n- NOPE.ARJ\n"
            "+ FILES\n+ README.TXT\n+ A.ZIP\n",
            r.console);
}

// The shipped templates, chosen by a Reply line, on the worked example.
// The English one gives the bytes of a reply without a Reply line (but for
// the times in the two headers).
TEST_F(ProcessorTest, ShippedReplyTemplates) {
  config_.Maxfiles = 1;
  write_config();
  write_names("readme.txt;1;2048 ;\r\nA.zip;1;300000 ;\r\n");
  write_standard_dirs();
  const std::string request = "readme.txt\r\n*.zip\r\nNOPE.ARJ\r\n";
  const ProcessorRun plain = run(request);
  ASSERT_EQ(0, plain.exit_code) << plain.console;
  const auto without_times = [](std::string bytes) {
    if (bytes.size() > 92) {
      bytes.replace(4, 12, 12, '\0');    // the packet header's date and time
      bytes.replace(72, 20, 20, '\0');  // the message's
    }
    return bytes;
  };
  struct Case {
    const char* File;
    std::vector<std::string> Lines;
  } cases[] = {
      {"reply-english.txt", plain.packet.lines},
      {"reply-german.txt",
       {"\x01INTL 2:240/1 2:241/5", "\x01PID: FENWA 0.995OS2", "\001CHRS: CP437 2", "",
        "Hallo Joe,", "", "hier das Ergebnis Ihres Filerequests bei 2:241/5.0:", "",
        "README.TXT     gefunden. ", "A.ZIP          gefunden. Abgelehnt: h\224chstens 1 Dateien.",
        "NOPE.ARJ       nicht gefunden.", "", "Mit freundlichen Gr\201\341en",
        "   Ada Lovelace", "", "FENWA file-request tools - free software for FidoNet nodes", "",
        "--- FENWA 0.995OS2"}},
      {"reply-russian.txt",
       {"\x01INTL 2:240/1 2:241/5", "\x01PID: FENWA 0.995OS2", "\001CHRS: CP866 2", "",
        "\x87\xA4\xE0\xA0\xA2\xE1\xE2\xA2\xE3\xA9\xE2\xA5, Joe!", "",
        std::string("\xE0\xA5\xA7\xE3\xAB\xEC\xE2\xA0\xE2 \x82\xA0\xE8\xA5\xA3\xAE \xA7\xA0\xAF\xE0\xAE\xE1\xA0 ") +
        "\xE4\xA0\xA9\xAB\xAE\xA2 \xAD\xA0 2:241/5.0:",
        "", "README.TXT     \xAD\xA0\xA9\xA4\xA5\xAD. ",
        std::string("A.ZIP          \xAD\xA0\xA9\xA4\xA5\xAD. \xAE\xE2\xAA\xAB\xAE\xAD\xF1\xAD: \xAD\xA5 ") +
        "\xA1\xAE\xAB\xA5\xA5 1 \xE4\xA0\xA9\xAB\xAE\xA2 \xA7\xA0 \xA7\xA0\xAF\xE0\xAE\xE1.",
        "NOPE.ARJ       \xAD\xA5 \xAD\xA0\xA9\xA4\xA5\xAD.", "",
        "\x91 \xE3\xA2\xA0\xA6\xA5\xAD\xA8\xA5\xAC,", "   Ada Lovelace", "",
        "FENWA file-request tools - free software for FidoNet nodes", "", "--- FENWA 0.995OS2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    write_file(base_ + kSep + c.File, read_file(std::string(FENWA_EXAMPLES_DIR) + "/" + c.File));
    write_file(base_ + kSep + "FENWA.SET", std::string("Reply 2:*/* ") + c.File + "\n");
    const ProcessorRun r = run(request);
    ASSERT_EQ(0, r.exit_code) << r.console;
    EXPECT_EQ(plain.response_list.substr(plain.response_list.find("\r\n")),
              r.response_list.substr(r.response_list.find("\r\n")));
    ASSERT_TRUE(r.packet.valid);
    EXPECT_EQ(c.Lines, r.packet.lines);
    if (std::string(c.File) == "reply-english.txt") {
      EXPECT_EQ(without_times(plain.packet_bytes), without_times(r.packet_bytes));
    }
    EXPECT_NE(std::string::npos, r.log.find(": Reply rule of FENWA.SET line 1: Reply 2:*/* "));
  }
}

// A template with a fault is never used in part, nor replaced by another:
// the run ends as for a bad FENWA.SET line, naming the file and its line.
TEST_F(ProcessorTest, AFaultyReplyTemplateEndsTheRun) {
  write_config();
  write_names("readme.txt;1;2048 ;\r\n");
  write_standard_dirs();
  std::string words = read_file(std::string(FENWA_EXAMPLES_DIR) + "/reply-german.txt");
  words.replace(words.find("{caller_first_name}"), 19, "{caller_firstname}");
  write_file(base_ + kSep + "de.txt", words);
  write_file(base_ + kSep + "FENWA.SET", "# German\nReply * de.txt\n");
  const ProcessorRun r = run("readme.txt\r\n");
  EXPECT_EQ(50, r.exit_code);
  EXPECT_NE(std::string::npos,
            r.console.find("*** FATAL ***: " + base_ + kSep + "de.txt line 6: unknown placeholder "
                           "{caller_firstname}"))
      << r.console;
  EXPECT_EQ("", r.response_list);
  EXPECT_TRUE(packets().empty());
}

#ifndef _WIN32  // there the scratch directory's own paths have drive letters
// The index as kltidx2 writes it on Windows, with drive letters and
// backslashes: the processor puts names behind the directory paths as they
// stand.  It sends only files that are there; on POSIX these paths are
// names in its working directory, where the test makes them.
TEST_F(ProcessorTest, WorkedExampleWithDriveLetterPaths) {
  config_.Maxfiles = 1;
  write_config();
  write_names("FILES;C:\\MAGIC\\FILES.LST;0; \r\nREADME.TXT;1;2048 ;\r\nA.ZIP;1;300000 ;\r\n"
              "B.ZIP;2;500000S;\r\n");
  write_dirs("C:\\PUB\\\r\nC:\\SYSOP\\\r\n");
  write_file(work_ + kSep + "C:\\MAGIC\\FILES.LST", "x");
  write_file(work_ + kSep + "C:\\PUB\\README.TXT", std::string(2048, 'x'));
  write_file(work_ + kSep + "C:\\PUB\\A.ZIP", std::string(300000, 'x'));
  ProcessorRun r = run("readme.txt\r\n*.zip\r\n%HELP\r\nFILES\r\nNOPE.ARJ\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console;

  EXPECT_EQ("-" + r.packet_path + "\r\n+C:\\MAGIC\\FILES.LST\r\n+C:\\PUB\\README.TXT\r\n",
            r.response_list);
  EXPECT_EQ((std::vector<std::string>{
                "%HELP          Unknown Metacommand.",
                "FILES          found. ",
                "README.TXT     found. ",
                "A.ZIP          found. Denied because number-limit reached.",
                "B.ZIP          SECURED Sessions only.",
                "NOPE.ARJ       not found.",
            }),
            result_lines(r.packet));
  EXPECT_EQ("--- <stamp>    up.\n"
            ": Request by: Joe_Sample @ 2:240/1.0\n"
            "- Requested: README.TXT\n"
            "- Requested: *.ZIP\n"
            "- Requested: %HELP\n"
            "? Unknown Metacommand.\n"
            "- Requested: FILES\n"
            "- Requested: NOPE.ARJ\n"
            "+ FILES found. It is Magic C:\\MAGIC\\FILES.LST\n"
            "+ README.TXT found. It should be in C:\\PUB\\ and is 2kB/0 min.\n"
            "+ A.ZIP found. It should be in C:\\PUB\\ and is 292kB/5 min.exceeded maximum Files.\n"
            "+ B.ZIP found, but SECURED only. \n"
            "+ NOPE.ARJ not found.\n"
            "--- <stamp>    FENWA down.\n",
            unstamp(r.log));
  // The log is a text file: its lines end as the system's text files do.
  const std::string raw_log = read_file(work_ + kSep + "FENWA.LOG");
  EXPECT_NE(std::string::npos,
            raw_log.find(std::string("+ NOPE.ARJ not found.") + platform::kTextLineEnd + "--- "));
}
#endif  // _WIN32

TEST_F(ProcessorTest, PacketHeaderAndMessageHeader) {
  write_config();
  write_names("");
  write_dirs("");
  request_.zone = 2;
  request_.net = 240;
  request_.node = 40000;
  request_.point = 7;
  ProcessorRun r = run("");
  ASSERT_EQ(0, r.exit_code);
  const ReplyPacket& p = r.packet;
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(5, p.orig_node);
  EXPECT_EQ(40000, p.dest_node);
  EXPECT_EQ(0x40, static_cast<unsigned char>(r.packet_bytes[2]));
  EXPECT_EQ(0x9C, static_cast<unsigned char>(r.packet_bytes[3]));
  EXPECT_EQ(0, p.baud);
  EXPECT_EQ(2, p.packet_type);
  EXPECT_EQ(241, p.orig_net);
  EXPECT_EQ(240, p.dest_net);
  EXPECT_EQ(0xFF, p.product_low);
  EXPECT_EQ(0, p.major_revision);
  EXPECT_EQ(2, p.orig_zone);
  EXPECT_EQ(2, p.dest_zone);
  EXPECT_EQ(0, p.aux_net);
  EXPECT_EQ(0x0100, p.capability_copy);
  EXPECT_EQ(0, p.product_high);
  EXPECT_EQ(0x41, p.minor_revision);
  EXPECT_EQ(1, p.capability);
  EXPECT_EQ(2, p.orig_zone2);
  EXPECT_EQ(2, p.dest_zone2);
  EXPECT_EQ(0, p.orig_point);
  EXPECT_EQ(7, p.dest_point);
  EXPECT_EQ(2, p.message_type);
  EXPECT_EQ(5, p.msg_orig_node);
  EXPECT_EQ(40000, p.msg_dest_node);
  EXPECT_EQ(241, p.msg_orig_net);
  EXPECT_EQ(240, p.msg_dest_net);
  EXPECT_EQ(1, p.attribute);
  EXPECT_EQ(0, p.cost);
  EXPECT_EQ("Joe Sample", p.to);
  EXPECT_EQ("Ada Lovelace", p.from);
  EXPECT_EQ("Your request", p.subject);
  ASSERT_GE(p.lines.size(), 4u);
  EXPECT_EQ("\x01INTL 2:240/40000 2:241/5", p.lines[0]);
  EXPECT_EQ("\x01TOPT 7", p.lines[2]);
  EXPECT_EQ("Hello Joe,", p.lines[4]);

  // One reading of the clock for header and date text.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  ASSERT_LT(p.month, 12);
  char date[32];
  std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", p.day, kMonths[p.month],
                p.year % 100, p.hour, p.minute, p.second);
  EXPECT_EQ(date, p.date);
  EXPECT_EQ(19u, p.date.size());
}

TEST_F(ProcessorTest, NamesInThePacket) {
  write_config();
  write_names("");
  write_dirs("");
  struct Case {
    std::string remote_name;
    std::string to;
    std::string greeting;
  } cases[] = {
      {"", "", "Hello ,"},
      {"Joe_Q_Sample", "Joe Q Sample", "Hello Joe,"},
      {"Maximilian_Alexander_von_Wolkenstein_Trostburg",
       "Maximilian Alexander von Wolkenstei",  // cut to 35 for tossers
       "Hello Maximilian,"},
      {std::string(80, 'N'), std::string(35, 'N'), "Hello " + std::string(80, 'N') + ","},
  };
  for (const Case& c : cases) {
    request_.sysop_name = c.remote_name;
    ProcessorRun r = run("");
    ASSERT_TRUE(r.packet.valid) << c.remote_name;
    EXPECT_EQ(c.to, r.packet.to);
    EXPECT_EQ(c.greeting, r.packet.lines[3]);
  }
  config_.SysopName = std::string(34, 'S');
  write_config();
  EXPECT_EQ(std::string(34, 'S'), run("").packet.from);
}

TEST_F(ProcessorTest, SpeedCheck) {
  write_names("");
  write_dirs("");
  struct Case {
    std::uint16_t minbps;
    const char* speed;
    bool refused;
  } cases[] = {{2400, "2400", false}, {2401, "2400", true}, {0, "0", false}, {300, "abc", true},
               {4465, "70000", true}, {4464, "70000", false}};
  for (const Case& c : cases) {
    config_.Minbps = c.minbps;
    write_config();
    request_.speed = c.speed;
    std::remove((work_ + kSep + "FENWA.LOG").c_str());
    // The list of a secured caller before, at the path the mailer reuses.
    write_file(work_ + kSep + "response.rsp",
               "-" + base_ + kSep + "0000CAFE.PKT\r\n+" + sysop_ + "SECRET.ZIP\r\n");
    ProcessorRun r = run("FOO\r\n");
    EXPECT_EQ(0, r.exit_code);
    // Served or refused, the list names this run's packet and nothing else:
    // FOO is not in the index.
    EXPECT_EQ("-" + r.packet_path + "\r\n", r.response_list) << c.speed;
    EXPECT_EQ(0u, r.packet_path.rfind(base_ + kSep, 0)) << r.packet_path;
    ASSERT_TRUE(r.packet.valid);
    if (c.refused) {
      std::vector<std::string> tail(r.packet.lines.end() - 9, r.packet.lines.end());
      EXPECT_EQ((std::vector<std::string>{
                    "Your request was refused because your connect-speed is too slow.", "", "",
                    "Regards", "   Ada Lovelace", "",
                    "FENWA file-request tools - free software for FidoNet nodes",
                    "--- FENWA 0.995OS2"}),
                std::vector<std::string>(tail.begin() + 1, tail.end()));
      EXPECT_EQ("--- <stamp>    up.\n: Request by: Joe_Sample @ 2:240/1.0\n"
                "? Refused because of speed\n--- <stamp>    FENWA down.\n\n",
                unstamp(r.log));
      EXPECT_EQ(std::string("\0\0\0 ", 4), r.packet_bytes.substr(r.packet_bytes.size() - 4));
    }
  }
}

TEST_F(ProcessorTest, StartUpFailures) {
  write_config();
  {  // five and seven arguments
    for (int count : {5, 7}) {
      request_.extra_args.assign(count, "x");
      ProcessorRun r = run("");
      EXPECT_EQ(50, r.exit_code);
      EXPECT_EQ("Wyncrest RequestProcessor V0.995OS2\n\nBad args.\n\n", r.console);
      EXPECT_FALSE(r.packet_exists);
      EXPECT_EQ("", r.log);
    }
    request_.extra_args.clear();
  }
  {  // the session-information file cannot be opened
    request_.write_session_info = false;
    std::remove((work_ + kSep + "session.dat").c_str());
    ProcessorRun r = run("");
    EXPECT_EQ(100, r.exit_code);
    EXPECT_EQ("Wyncrest RequestProcessor V0.995OS2\n\nExpecting WQ in " + base_ + "\n", r.console);
    EXPECT_FALSE(r.packet_exists);
    EXPECT_EQ("", r.log);
    request_.write_session_info = true;
  }
  {  // the DOS build differs in its version text only
    request_.program = "fenwa";
    request_.extra_args.assign(1, "x");
    ProcessorRun r = run("");
    EXPECT_EQ("Wyncrest RequestProcessor V0.995DOS\n\nBad args.\n\n", r.console);
    request_.extra_args.clear();
    write_names("");
    write_dirs("");
    r = run("");
    EXPECT_EQ("\x01PID: FENWA 0.995DOS", r.packet.lines[1]);
    EXPECT_EQ("--- FENWA 0.995DOS", r.packet.lines.back());
  }
}

TEST_F(ProcessorTest, MissingOrUnusableConfiguration) {
  write_names("");
  write_dirs("");
  const std::string good = encode_config(config_);
  struct Case {
    const char* what;
    bool write;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"missing", false, "", "Could not open Config -"},
      {"revision 8", true, "\x08" + good.substr(1), "Wrong Revision of Config -"},
      {"empty", true, "", "Wrong Revision of Config -"},
      {"ends early", true, good.substr(0, good.size() - 3), "Wrong Revision of Config -"},
      {"name without NUL", true, good.substr(0, 9) + std::string(200, 'x'),
       "Wrong Revision of Config -"},
  };
  for (const Case& c : cases) {
    std::remove((base_ + kSep + "FENWA.CNF").c_str());
    if (c.write) write_file(base_ + kSep + "FENWA.CNF", c.bytes);
    write_file(work_ + kSep + "FENWA.LOG", "old log that must go\n");
    ProcessorRun r = run("");
    EXPECT_EQ(0, r.exit_code) << c.what;
    EXPECT_EQ("Wyncrest RequestProcessor V0.995OS2\n\nExpecting WQ in " + base_ +
                  "\nMaxkb: 0\nMinbps: 0\nMaxfiles: 0\nMaxtime: 0\n\n",
              r.console)
        << c.what;
    EXPECT_EQ(std::string("? <stamp> ERROR: ") + c.error + base_ +
                  kSep + "FENWA.CNF-, using defaults.\n: Request by: Joe_Sample @ 2:240/1.0\n"
                  "--- <stamp>    FENWA down.\n",
              unstamp(r.log))
        << c.what;
    EXPECT_EQ("", r.packet.from) << c.what;
    EXPECT_EQ(5, r.packet.orig_node) << c.what;
  }
}

TEST_F(ProcessorTest, LogIsAppendedAndSecuredSessionSwapsLimits) {
  config_.Maxfiles = 1;
  config_.SecureMaxfiles = 2;
  config_.Logfile = dir_.file("fenwa.log");
  write_config();
  write_names("A;1;10 ;\r\nB;1;10 ;\r\nC;1;10S;\r\n");
  write_standard_dirs();
  write_file(config_.Logfile, std::string("earlier run") + platform::kTextLineEnd);
  request_.kind = "SECURE";
  ProcessorRun r = run("*\r\n");
  EXPECT_NE(std::string::npos, r.console.find("Logfile: " + config_.Logfile + "\nMaxkb: 0\n"
                                              "Minbps: 0\nMaxfiles: 1\n"));
  EXPECT_EQ((std::vector<std::string>{"A              found. ", "B              found. ",
                                      "C              found. Denied because number-limit reached."}),
            result_lines(r.packet));
  std::string log = unstamp(from_text_mode(read_file(config_.Logfile)));
  EXPECT_EQ(0u, log.find("earlier run\n--- <stamp>    up.\n: Request by: Joe_Sample @ 2:240/1.0\n"
                         "   SECURED Session.\n"));

  request_.kind = "secure";  // only the exact word counts
  r = run("*\r\n");
  EXPECT_EQ((std::vector<std::string>{"A              found. ",
                                      "B              found. Denied because number-limit reached.",
                                      "C              SECURED Sessions only."}),
            result_lines(r.packet));
  EXPECT_EQ("+" + pub_ + "A\r\n", r.response_list.substr(r.response_list.find("\r\n") + 2));
}

TEST_F(ProcessorTest, Limits) {
  write_standard_dirs();
  struct Case {
    const char* what;
    std::uint16_t maxkb, maxfiles, maxtime;
    std::string names;
    std::vector<std::string> lines;
  } cases[] = {
      {"kilobytes", 100, 0, 0, "A;1;61440 ;\r\nB;1;51200 ;\r\nC;1;40960 ;\r\n",
       {"A              found. ", "B              found. Denied because limit reached.",
        "C              found. "}},
      {"time equal to the sum passes", 0, 0, 10, "A;1;300000 ;\r\nB;1;300000 ;\r\nC;1;60000 ;\r\n",
       {"A              found. ", "B              found. ",
        "C              found. Denied because time-limit reached."}},
      {"files before kilobytes", 10, 1, 0, "A;1;1023 ;\r\nB;1;20480 ;\r\n",
       {"A              found. ", "B              found. Denied because number-limit reached."}},
      {"no limits", 0, 0, 0, "A;1;4000000000 ;\r\nB;1;9000000000 ;\r\n",
       {"A              found. ", "B              found. "}},
      {"huge file against a time limit", 0, 0, 60000, "HUGE;1;4294967296 ;\r\n",
       {"HUGE           found. Denied because time-limit reached."}},
  };
  for (const Case& c : cases) {
    config_.Maxkb = c.maxkb;
    config_.Maxfiles = c.maxfiles;
    config_.Maxtime = c.maxtime;
    write_config();
    write_names(c.names);
    ProcessorRun r = run("*\r\n");
    EXPECT_EQ(c.lines, result_lines(r.packet)) << c.what;
  }
  // The estimate does not wrap: 4 GiB at 9600 bps is capped at 65535 minutes.
  std::string log = from_text_mode(read_file(work_ + kSep + "FENWA.LOG"));
  EXPECT_NE(std::string::npos, log.find("+ HUGE found. It should be in " + pub_ +
                                        " and is 4194304kB/65535 min.exceeded maximum Time.\n"));
}

// A small request must not make a huge answer: 1,000 lines of "*.*"
// against 10,000 files used to write every file 1,000 times.
TEST_F(ProcessorTest, AThousandWildcardsWriteLittle) {
  write_config();
  write_names(files_in(pub_, 1, "F", 10000));
  write_standard_dirs();
  std::string list;
  for (int i = 0; i < 1000; ++i) list += "*.*\r\n";
  ProcessorRun r = run(list);
  ASSERT_EQ(0, r.exit_code);
  EXPECT_EQ(10001u, lines_of(r.response_list).size());
  EXPECT_EQ(10000u, result_lines(r.packet).size());
  const std::size_t written =
      r.log.size() + r.packet_bytes.size() + r.response_list.size() + r.console.size();
  EXPECT_LT(written, 2000000u);
}

// Neither an update request nor metacommands make a small request write a
// large answer: held-back files past the first five of a name are summed,
// and every request line counts toward the cap of 1000.
TEST_F(ProcessorTest, UpdateRequestsAndMetacommandsWriteLittle) {
  config_.Maxfiles = 5;
  write_config();
  write_names(files_in(pub_, 1, "F", 2000));
  write_standard_dirs();
  struct Case {
    const char* what;
    std::string request;
    std::size_t result_lines;
    std::string last;
  } cases[] = {
      {"not newer", "*.* +4102444800\r\n", 6,
       "*.*            and 1995 more files not newer than yours."},
      {"newer", "*.* -0\r\n", 6, "*.*            and 1995 more files newer than asked for."},
      {"metacommands", [] {
         std::string list;
         for (int i = 0; i < 5000; ++i) list += "%X\r\n";
         return list + "*.*\r\n";
       }(), 1000, "%X             Unknown Metacommand."},
  };
  for (const Case& c : cases) {
    ProcessorRun r = run(c.request);
    ASSERT_EQ(0, r.exit_code) << c.what;
    const std::vector<std::string> lines = result_lines(r.packet);
    EXPECT_EQ(c.result_lines, lines.size()) << c.what;
    EXPECT_EQ(c.last, lines.empty() ? "" : lines.back()) << c.what;
    EXPECT_EQ("-" + r.packet_path + "\r\n", r.response_list) << c.what;
    const std::size_t written =
        r.log.size() + r.packet_bytes.size() + r.response_list.size() + r.console.size();
    EXPECT_LT(written, 120000u) << c.what;
  }
  EXPECT_NE(std::string::npos,
            run(cases[2].request).log.find("? More than 1000 names requested, the rest is ignored.\n"));
}

// A file is answered, listed and counted once however many requested names
// select it; the other names are not reported as not found.  A file of the
// same name in another area is another file.
TEST_F(ProcessorTest, AFileIsAnsweredOnceHoweverManyNamesSelectIt) {
  config_.Maxfiles = 3;
  write_config();
  const std::string magic = dir_.file("m/files.lst");
  write_names("A.ZIP;1;10 ;\r\nA.ZIP;2;10 ;\r\nB.ZIP;1;10 ;\r\nFILES;" + magic + ";0; \r\n"
              "SECRET.ZIP;2;10S;\r\n");
  write_standard_dirs();
  ProcessorRun r = run("*.*\r\nA.ZIP\r\n*.ZIP\r\nFILES\r\nF*\r\nB.*\r\nSECRET.ZIP\r\nNONE\r\n");
  ASSERT_EQ(0, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{"A.ZIP          found. ", "A.ZIP          found. ",
                                      "B.ZIP          found. ", "FILES          found. ",
                                      "SECRET.ZIP     SECURED Sessions only.",
                                      "NONE           not found."}),
            result_lines(r.packet));
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "A.ZIP\r\n+" + sysop_ + "A.ZIP\r\n+" + pub_ +
                "B.ZIP\r\n+" + magic + "\r\n",
            r.response_list);
  EXPECT_EQ("+ A.ZIP\n+ A.ZIP\n+ B.ZIP\n+ FILES\n",
            r.console.substr(r.console.find("+ ")));
}

// Past the first five files of one requested name that a limit denies,
// the rest are counted into one line behind that name's other lines.
TEST_F(ProcessorTest, LimitDenialsBeyondTheFirstFewAreSummed) {
  config_.Maxfiles = 1;
  write_config();
  write_names(files_in(pub_, 1, "F", 8) + files_in(pub_, 1, "G", 6));
  write_standard_dirs();
  ProcessorRun r = run("F*\r\nG*\r\nH*\r\n");
  ASSERT_EQ(0, r.exit_code);
  const std::string denied = "found. Denied because number-limit reached.";
  EXPECT_EQ((std::vector<std::string>{
                "F0001          found. ", "F0002          " + denied, "F0003          " + denied,
                "F0004          " + denied, "F0005          " + denied, "F0006          " + denied,
                "G0001          " + denied, "G0002          " + denied, "G0003          " + denied,
                "G0004          " + denied, "G0005          " + denied,
                "F*             and 2 more files denied because a limit was reached.",
                "G*             and 1 more file denied because a limit was reached.",
                "H*             not found."}),
            result_lines(r.packet));
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "F0001\r\n", r.response_list);
  const std::string log = unstamp(r.log);
  EXPECT_NE(std::string::npos,
            log.find("exceeded maximum Files.\n"
                     "+ F* and 2 more files denied because a limit was reached.\n"
                     "+ G* and 1 more file denied because a limit was reached.\n"
                     "+ H* not found.\n"));
  EXPECT_EQ(std::string::npos, log.find("F0007")) << log;
  EXPECT_EQ(std::string::npos, r.console.find("+ F0007"));
}

// Bytes of the caller's own that could end a log line or steer a terminal
// reach log and console written out, and the packet without them.
TEST_F(ProcessorTest, CallerTextNeitherForgesLogLinesNorReachesTheTerminal) {
  write_config();
  write_names("A.ZIP;1;10 ;\r\n");
  write_standard_dirs();
  request_.sysop_name = "Eve\n--- Mon Jan  1 00:00:00 2024    FENWA down.\r\x1B[2J\x7F_M\xFCller";
  ProcessorRun r = run("A\x1B[2J.ZIP\r\nB\x7F\x08" "C\r\n\x1B]0;X\x07\r\n");
  ASSERT_EQ(0, r.exit_code);
  const std::vector<std::string> log = lines_of(unstamp(r.log));
  EXPECT_EQ((std::vector<std::string>{
                "--- <stamp>    up.",
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split to fit
                ": Request by: Eve\\x0A--- <stamp>    FENWA down.\\x0D\\x1B[2J\\x7F_M\xFCller @ "
                "2:240/1.0",
                "- Requested: A\\x1B[2J.ZIP", "- Requested: B\\x7F\\x08C",
                "- Requested: \\x1B]0;X\\x07", "+ A\\x1B[2J.ZIP not found.",
                "+ B\\x7F\\x08C not found.", "+ \\x1B]0;X\\x07 not found.",
                "--- <stamp>    FENWA down."}),
            log);
  for (char c : r.console) {
    const unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 ? byte != 0x7F : c == '\n') << static_cast<int>(byte);
  }
  EXPECT_NE(std::string::npos, r.console.find("- A\\x1B[2J.ZIP\n"));
  ASSERT_TRUE(r.packet.valid);
  EXPECT_EQ("Eve--- Mon Jan  1 00:00:00 2024    ", r.packet.to);  // cut at 35 bytes
  EXPECT_EQ("Hello Eve--- Mon Jan  1 00:00:00 2024    FENWA down.[2J,", r.packet.lines[3]);
  request_.sysop_name = "J\x01o\x1B_M\xFCller";
  r = run("");
  EXPECT_EQ("Jo M\xFCller", r.packet.to);
  EXPECT_EQ("Hello Jo,", r.packet.lines[3]);
}

TEST_F(ProcessorTest, RequestListLines) {
  write_config();
  const std::string magic = dir_.file("m/one");
  write_names("FOURTEEN.CHARS;1;1 ;\r\nX;1;1 ;\r\nMAGIC;" + magic + ";0; \r\n"
              "A_VERY_LONG_INDEX_NAME.TXT;1;5 ;\r\n");
  write_standard_dirs();
  ProcessorRun r = run(
      "fourteen.chars\r\n"           // 14 characters and CR: kept
      "FIFTEEN.CHARS.X\r\n"          // a long name, read whole
      "SIXTEEN.CHARS.XY\n"          // no blank or CR at all: skipped silently
      "X trailing words\r\n"         // a blank ends the name
      "bare-lf\n"                    // no CR: skipped
      "\r\n"                         // empty name
      "x\r\n"                        // requested twice: taken once
      "MAG*\r\nMAGIC\r\n"            // one magic line, answered for the first
      "a_very*.txt\r\n"
      "LAST");                       // no line end: not evaluated
  ASSERT_EQ(0, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{
                "FOURTEEN.CHARS found. ",
                "X              found. ",
                "MAGIC          found. ",
                "A_VERY_LONG_INDEX_NAME.TXT found. ",
                "FIFTEEN.CHARS.X not found.",
                "               not found.",
            }),
            result_lines(r.packet));
  EXPECT_NE(std::string::npos,
            r.log.find("- Requested: FIFTEEN.CHARS.X\n- Requested: X\n- Requested: \n"));
  EXPECT_NE(std::string::npos, r.log.find("+ FIFTEEN.CHARS.X not found.\n"));
  EXPECT_EQ(std::string::npos, r.log.find("SIXTEEN"));
  EXPECT_EQ(std::string::npos, r.log.find("LAST"));
  EXPECT_NE(std::string::npos, r.log.find("- Requested: \n"));
  EXPECT_NE(std::string::npos, r.log.find("- Requested: X\n- Requested: MAG*\n"));
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "FOURTEEN.CHARS\r\n+" + pub_ + "X\r\n+" +
                magic + "\r\n+" + pub_ + "A_VERY_LONG_INDEX_NAME.TXT\r\n",
            r.response_list);
}

// Lines are read in pieces of 254 bytes, and a further piece is a request
// of its own, a long name in it too.
TEST_F(ProcessorTest, AFurtherPieceOfALineMayAskForALongName) {
  write_config();
  write_names("X;1;1 ;\r\nA_VERY_LONG_INDEX_NAME.TXT;1;5 ;\r\n");
  write_standard_dirs();
  ProcessorRun r = run("x " + std::string(252, '.') + "a_very_long_index_name.txt\r\n");
  ASSERT_EQ(0, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{"X              found. ",
                                      "A_VERY_LONG_INDEX_NAME.TXT found. "}),
            result_lines(r.packet));
  EXPECT_NE(std::string::npos,
            r.log.find("- Requested: X\n- Requested: A_VERY_LONG_INDEX_NAME.TXT\n"));
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "X\r\n+" + pub_ +
                "A_VERY_LONG_INDEX_NAME.TXT\r\n",
            r.response_list);
}

TEST_F(ProcessorTest, MatchingIsCaseBlindForLettersOnly) {
  write_config();
  write_names("readme.txt;1;1 ;\r\nREADME.TXT;1;1 ;\r\nReadMe.;1;1 ;\r\n{a}.txt;1;1 ;\r\n"
              "[A].TXT;1;1 ;\r\nR;1;1 ;\r\nREAD;1;1 ;\r\n");
  write_standard_dirs();
  ProcessorRun r = run("readme.TXT\r\n[a].txt\r\nr\r\nREADME\r\n");
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "readme.txt\r\n+" + pub_ +
                "README.TXT\r\n+" + pub_ + "ReadMe.\r\n+" + pub_ + "[A].TXT\r\n+" + pub_ +
                "R\r\n",
            r.response_list);
}

// Each edge case of the matching rule asked alone, so that the scan's quick
// line tests decide what reaches the rule: a wildcard that the rule accepts
// must find the file ("FILES.*" finds FILES).
TEST_F(ProcessorTest, EveryRowOfTheMatchingTableAloneInItsRequest) {
  write_config();
  write_standard_dirs();
  for (const MatchCase& c : kMatchCases) {
    write_names(std::string(c.index) + ";1;10 ;\r\n");
    ProcessorRun r = run(std::string(c.requested) + "\r\n");
    ASSERT_EQ(0, r.exit_code) << c.requested;
    const std::vector<std::string> lines = result_lines(r.packet);
    ASSERT_EQ(1u, lines.size()) << c.requested << " / " << c.index;
    EXPECT_EQ(c.answer, lines[0].find("not found.") == std::string::npos)
        << c.requested << " / " << c.index << ": " << lines[0];
  }
}

TEST_F(ProcessorTest, ResponseListKeepsTheCaseOfTheFileSystem) {
  write_config();
  const std::string notes = dir_.file("Data") + kSep + "Notes.LST";
  write_names("ReadMe.Txt;1;10 ;\r\nnotes;" + notes + ";0; \r\nsecret.zip;2;10S;\r\n");
  write_dirs(pub_ + "\r\n" + dir_.file("Sysop") + kSep + "\r\n");
  request_.kind = "SECURE";
  ProcessorRun r = run("README.TXT\r\nNOTES\r\nSECRET.ZIP\r\n");
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "ReadMe.Txt\r\n+" + notes + "\r\n+" +
                sysop_ + "secret.zip\r\n",
            r.response_list);
  EXPECT_EQ((std::vector<std::string>{"README.TXT     found. ", "NOTES          found. ",
                                      "SECRET.ZIP     found. "}),
            result_lines(r.packet));
  EXPECT_NE(std::string::npos, r.console.find("+ README.TXT\n"));
  EXPECT_NE(std::string::npos, r.log.find("It is Magic " + to_capitals(notes) + "\n"));
}

TEST_F(ProcessorTest, IndexLinesThatCannotBeTrusted) {
  write_config();
  // A file name long enough to push a forged entry past the reader's line
  // limit, lines with too few fields, a directory number no line carries.
  std::string forged = std::string(192, 'X') + "Y;2;1 ;";
  write_names(forged + "\r\nY;2\r\nSHORT\r\nGHOST;9;10 ;\r\nZERO;0;10 ;\r\nBIG;65537;10 ;\r\n"
              "OK;1;10 ;\r\n");
  write_standard_dirs();
  ProcessorRun r = run("Y\r\nGHOST\r\nZERO\r\nBIG\r\nOK\r\n");
  ASSERT_EQ(0, r.exit_code);
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "OK\r\n", r.response_list);
  EXPECT_EQ((std::vector<std::string>{"GHOST          found. Not available.",
                                      "ZERO           found. Not available.",
                                      "BIG            found. Not available.",
                                      "OK             found. ", "Y              not found."}),
            result_lines(r.packet));
  EXPECT_NE(std::string::npos, r.log.find("+ GHOST found. ? Directory 9 is not in the Dir-Index.\n"));
}

// After a fatal error the mailer finds an empty response list and no
// packet, not a reply cut before its end.
TEST_F(ProcessorTest, FatalErrorsDuringEvaluation) {
  const auto expect_nothing_to_send = [this](const ProcessorRun& r, const char* what) {
    EXPECT_TRUE(r.response_list_exists) << what;
    EXPECT_EQ("", r.response_list) << what;
    EXPECT_TRUE(packets().empty()) << what;
  };
  write_config();
  write_names("A;1;10 ;\r\nB;1;10 ;\r\n");
  write_standard_dirs();
  {  // the request list cannot be opened
    request_.extra_args = {"9600", "X", work_ + kSep + "response.rsp", "u", work_ + kSep + "missing.req",
                           work_ + kSep + "session.dat"};
    remove_packets();
    ProcessorRun r = run("");
    EXPECT_EQ(50, r.exit_code);
    EXPECT_NE(std::string::npos, r.console.find("*** FATAL ***: Could not get requestfiles!\n\n"));
    EXPECT_NE(std::string::npos,
              unstamp(r.log).find("? <stamp> *** FATAL ***: Could not get requestfiles!"));
    expect_nothing_to_send(r, "the request list cannot be opened");
    request_.extra_args.clear();
  }
  {  // the response list cannot be created
    request_.extra_args = {"9600", "X", work_ + kSep + "no/such/dir/r.rsp", "u", work_ + kSep + "request.req",
                           work_ + kSep + "session.dat"};
    remove_packets();
    ProcessorRun r = run("%X\r\nA\r\n");
    EXPECT_EQ(50, r.exit_code);
    EXPECT_NE(std::string::npos, unstamp(r.log).find(
                                     "? ERROR opening RR-File\n\n? <stamp> *** FATAL ***: Could not "
                                     "open RequestResponseFile"));
    EXPECT_TRUE(packets().empty()) << "the response list cannot be created";
    request_.extra_args.clear();
  }
  {  // the name index cannot be opened
    std::rename((base_ + kSep + "NAMES.KLT").c_str(), (base_ + kSep + "names.bak").c_str());
    ProcessorRun r = run("A\r\n");
    EXPECT_EQ(50, r.exit_code);
    expect_nothing_to_send(r, "the name index cannot be opened");
    EXPECT_NE(std::string::npos, r.console.find("*** FATAL ***: Could not open Name-Index-File\n\n"));
    std::rename((base_ + kSep + "names.bak").c_str(), (base_ + kSep + "NAMES.KLT").c_str());
  }
  {  // the directory index cannot be opened at the first hit
    std::remove((base_ + kSep + "DIRS.KLT").c_str());
    std::remove((work_ + kSep + "FENWA.LOG").c_str());
    ProcessorRun r = run("B\r\n");
    EXPECT_EQ(50, r.exit_code);
    expect_nothing_to_send(r, "the directory index cannot be opened");
    EXPECT_NE(std::string::npos,
              unstamp(r.log).find("+ B found. ? ERROR opening Dir-Index? <stamp> *** FATAL ***: "
                                  "Could not open Dir-Index-File"));
  }
  {  // the packet cannot be created: WQ names no directory
    std::remove((work_ + kSep + "response.rsp").c_str());
    request_.request_list = "A\r\n";
    ProcessorRun r = run_request(kBin, base_ + kSep + "gone", work_, request_);
    EXPECT_EQ(50, r.exit_code);
    EXPECT_NE(std::string::npos, r.console.find("*** FATAL ***: Could not create Reply-Packet"));
    EXPECT_TRUE(r.response_list_exists);
    EXPECT_EQ("", r.response_list);
    EXPECT_NE(std::string::npos, unstamp(r.log).find("? <stamp> *** FATAL ***: Could not create"));
  }
}

#ifndef _WIN32  // file-size limits and /dev/full: POSIX
// A write to the packet or the response list that fails is fatal and leaves
// an empty list, so that the mailer sends nothing rather than a cut reply;
// a log that cannot be written never stops the answer.
TEST_F(ProcessorTest, AFullDiskIsFatalAndLeavesTheResponseListEmpty) {
  const std::string deep = dir_.file("pub/" + std::string(90, 'd')) + kSep;
  make_directory(dir_.file("pub"));
  make_directory(deep);
  write_config();
  write_names(files_in(deep, 1, "F", 300));
  write_dirs(deep + "\r\n");
  struct Case {
    const char* what;
    std::string request;  // a few kB, well below the limit
    const char* file_kind;
    std::string path;
  } cases[] = {
      // 1,000 metacommands: 37 kB of reply from 4 kB of request.
      {"packet", [] {
         std::string list;
         for (int i = 0; i < 1000; ++i) list += "%A\r\n";
         return list;
       }(), "Reply-Packet", ""},
      // 300 files: 33 kB of response list, 8 kB of reply.
      {"response list", "F*\r\n", "RequestResponseFile", work_ + kSep + "response.rsp"},
  };
  for (const Case& c : cases) {
    write_file(work_ + kSep + "response.rsp", "-" + base_ + kSep + "OLD.PKT\r\n+" + deep + "F0001\r\n");
    ProcessorRun r;
    {
      FileSizeLimit limit(16384);
      r = run_with_errors(c.request);
    }
    EXPECT_TRUE(r.errors.empty() ||
                r.errors == "? Could not write the log FENWA.LOG: File too large\n")
        << r.errors;
    EXPECT_EQ(50, r.exit_code) << c.what;
    EXPECT_TRUE(r.response_list_exists) << c.what;
    EXPECT_EQ("", r.response_list) << c.what;
    const std::size_t message = r.console.find(std::string("*** FATAL ***: Could not write ") +
                                               c.file_kind + " ");
    ASSERT_NE(std::string::npos, message) << c.what << ": " << r.console;
    EXPECT_NE(std::string::npos, r.console.find(": File too large\n\n", message)) << r.console;
    if (!c.path.empty()) {
      EXPECT_NE(std::string::npos, r.console.find(c.path, message));
    }
    // No packet is left behind, named or not.
    for (const std::string& name : directory_entries(base_))
      EXPECT_EQ(std::string::npos, name.find(".PKT")) << c.what << ": " << name;
    EXPECT_EQ((std::vector<std::string>{"FENWA.LOG", "request.req", "response.rsp", "session.dat"}),
              directory_entries(work_))
        << c.what;
  }
}

// binkd hands on what its child writes on standard error as its own (its
// service keeps that in the journal): that is where a log that cannot be
// opened or written is reported, with its path and the system's reason,
// once; the answer is as it would be.
TEST_F(ProcessorTest, ALogThatCannotBeOpenedOrWrittenNeverStopsTheAnswer) {
  const std::string unopenable = dir_.file("no-such-directory") + kSep + "fenwa.log";
  struct Case {
    std::string logfile;
    std::string errors;
  } cases[] = {
      {"/dev/full", "? Could not write the log /dev/full: No space left on device\n"},
      {unopenable, "? Could not open the log " + unopenable + ": No such file or directory\n"},
  };
  write_names("A;1;10 ;\r\n");
  write_standard_dirs();
  for (const Case& c : cases) {
    config_.Logfile = c.logfile;
    write_config();
    ProcessorRun r = run_with_errors("A\r\n");
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "A\r\n", r.response_list);
    EXPECT_TRUE(r.packet.valid);
    EXPECT_EQ((std::vector<std::string>{"A              found. "}), result_lines(r.packet));
    EXPECT_EQ(c.errors, r.errors);
    EXPECT_EQ(std::string::npos, r.console.find("the log")) << r.console;
    remove_packets();
  }
}
#endif  // _WIN32

// Two mailer lines answer two callers at the same moment: each run writes
// a packet of its own, named in its own response list.
TEST_F(ProcessorTest, RunsSideBySideGetPacketsOfTheirOwn) {
  write_config();
  write_names("SECRET.ZIP;2;10S;\r\n");
  write_standard_dirs();
  write_file(sysop_ + "SECRET.ZIP", "s");
  constexpr int kRuns = 8;
  std::vector<ProcessorRun> runs(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    const std::string work = dir_.file("work" + std::to_string(i));
    make_directory(work);
    threads.emplace_back([this, i, work, &runs] {
      Request request;
      request.kind = i % 2 ? "SECURE" : "NORMAL";
      request.sysop_name = "Caller_" + std::to_string(i);
      request.request_list = "SECRET.ZIP\r\n";
      runs[i] = run_request(kBin, base_, work, request);
    });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::string> paths;
  for (int i = 0; i < kRuns; ++i) {
    const ProcessorRun& r = runs[i];
    ASSERT_EQ(0, r.exit_code) << i;
    paths.insert(r.packet_path);
    EXPECT_EQ("Caller " + std::to_string(i), r.packet.to) << r.packet_path;
    EXPECT_EQ(i % 2 ? "SECRET.ZIP     found. " : "SECRET.ZIP     SECURED Sessions only.",
              result_lines(r.packet).at(0))
        << i;
  }
  EXPECT_EQ(static_cast<std::size_t>(kRuns), paths.size());
  EXPECT_EQ(static_cast<std::size_t>(kRuns), packets().size());
}

// "%QUOTA" answers from the request store what the quotas counted: a
// run that took a file is counted by the next, whose answer says when the
// span frees it.  "Metacommands no" keeps the answer every metacommand
// had before, byte for byte.
TEST_F(ProcessorTest, QuotaMetacommandAnswersFromTheStore) {
  write_config();
  write_names("README.TXT;1;2048 ;\r\n");
  write_standard_dirs();
  write_file(pub_ + kSep + "README.TXT", std::string(2048, 'x'));
  write_file(base_ + kSep + "FENWA.SET", "Quota * Day Files 3 Kb 100\n");

  ProcessorRun r = run("%quota\r\nNOPE\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console;
  const std::string first =
      "%QUOTA         Quota of 1 day for 2:240/1.0: used 0 of 3 files, 0 of 100 kB; left 3 "
      "files, 100 kB.";
  EXPECT_EQ((std::vector<std::string>{first, "NOPE           not found."}),
            result_lines(only_packet()));
  EXPECT_EQ("--- <stamp>    up.\n"
            ": Request by: Joe_Sample @ 2:240/1.0\n"
            "- Requested: %QUOTA\n"
            "+ %QUOTA" + first.substr(14) + "\n"
            "- Requested: NOPE\n"
            "+ NOPE not found.\n"
            "--- <stamp>    FENWA down.\n",
            unstamp(r.log));
  remove_packets();

  ASSERT_EQ(0, run("README.TXT\r\n").exit_code);
  remove_packets();
  r = run("%QUOTA\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console;
  const std::vector<std::string> lines = result_lines(only_packet());
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex("%QUOTA         Quota of 1 day for 2:240/1\\.0: used 1 of 3 files, 2 "
                           "of 100 kB; left 2 files, 98 kB; frees from "
                           "20[0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9] UTC\\.")))
      << lines[0];
  remove_packets();

  write_file(base_ + kSep + "FENWA.SET", "Quota * Day Files 3 Kb 100\nMetacommands no\n");
  r = run("%QUOTA\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ((std::vector<std::string>{"%QUOTA         Unknown Metacommand."}),
            result_lines(only_packet()));
  // The log holds every run of the test: the last is this one.
  const std::string off = "--- <stamp>    up.\n"
                          ": Request by: Joe_Sample @ 2:240/1.0\n"
                          "- Requested: %QUOTA\n"
                          "? Unknown Metacommand.\n"
                          "--- <stamp>    FENWA down.\n";
  const std::string log = unstamp(r.log);
  ASSERT_LE(off.size(), log.size());
  EXPECT_EQ(off, log.substr(log.size() - off.size()));
}

// "%FIND" lists the names of open areas that hold every word: a file of a
// secured-only area stays unnamed in a session that is not secured, and
// control bytes among the words reach neither the reply nor the log.
TEST_F(ProcessorTest, FindNamesOnlyWhatTheSessionMayHave) {
  write_config();
  write_names("README.TXT;1;10 ;\r\nSECRET.TXT;2;10S;\r\nOTHER.ZIP;1;10 ;\r\n");
  write_standard_dirs();
  ProcessorRun r = run("%FIND \x1b[2J .txt\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ((std::vector<std::string>{"%FIND          README.TXT"}), result_lines(only_packet()));
  EXPECT_EQ("--- <stamp>    up.\n"
            ": Request by: Joe_Sample @ 2:240/1.0\n"
            "- Requested: %FIND\n"
            "+ %FIND README.TXT\n"
            "--- <stamp>    FENWA down.\n",
            unstamp(r.log));
  EXPECT_EQ("-" + r.packet_path + "\r\n", r.response_list);
}

// With "LogStamps yes" every line of a log that runs side by side share
// begins with the time and the run's process id, as binkd's lines do, and
// is written whole: the lines of each run, told apart by the id, are that
// run's log as it would be without the heads.
TEST_F(ProcessorTest, LogStampsTellRunsSideBySideApart) {
  config_.Logfile = base_ + kSep + "FENWA.LOG";
  write_config();
  write_names("README.TXT;1;10 ;\r\nSECRET.ZIP;2;10S;\r\n");
  write_standard_dirs();
  request_.request_list = "README.TXT\r\nSECRET.ZIP\r\n%HELP\r\nNOPE\r\n";
  ASSERT_EQ(0, run(request_.request_list).exit_code);
  const std::string plain = unstamp(from_text_mode(read_file(config_.Logfile)));
  ASSERT_NE(std::string::npos, plain.find("? Unknown Metacommand.\n")) << plain;
  std::remove(config_.Logfile.c_str());

  write_file(base_ + kSep + "FENWA.SET", "LogStamps yes\n");
  constexpr int kRuns = 8;
  std::vector<ProcessorRun> runs(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    const std::string work = dir_.file("work" + std::to_string(i));
    make_directory(work);
    threads.emplace_back([this, i, work, &runs] { runs[i] = run_request(kBin, base_, work, request_); });
  }
  for (std::thread& t : threads) t.join();
  for (const ProcessorRun& r : runs) ASSERT_EQ(0, r.exit_code) << r.console;

  const std::regex head(
      "([ ?]) [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] \\[([0-9]+)\\] (.*)");
  std::map<std::string, std::string> log_by_process;
  const std::string shared = from_text_mode(read_file(config_.Logfile));
  ASSERT_EQ('\n', shared.back());
  for (const std::string& line : lines_of(shared)) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, head)) << line;
    EXPECT_EQ(parts[4].str().rfind('?', 0) == 0 ? "?" : " ", parts[1].str()) << line;
    log_by_process[parts[3]] += parts[4].str() + "\n";
  }
  EXPECT_EQ(static_cast<std::size_t>(kRuns), log_by_process.size());
  for (const auto& run_log : log_by_process) EXPECT_EQ(plain, unstamp(run_log.second));
}

#ifndef _WIN32  // FIFOs, links and lutimes(): POSIX
// From its start on, a run leaves no earlier caller's list at the path the
// mailer reuses, so that a run that never ends (killed, or hanging on its
// request list) hands on nothing.
TEST_F(ProcessorTest, AnEarlierListIsGoneWhileTheRunIsUnderWay) {
  write_config();
  write_names("A;1;10 ;\r\n");
  write_standard_dirs();
  write_file(work_ + kSep + "response.rsp", "-" + base_ + kSep + "0000CAFE.PKT\r\n+" + sysop_ + "SECRET\r\n");
  const std::string fifo = work_ + kSep + "request.fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  request_.extra_args = {"9600", "NORMAL", work_ + kSep + "response.rsp", "u", fifo,
                         work_ + kSep + "session.dat"};
  ProcessorRun r;
  std::thread run_thread([this, &r] { r = run(""); });
  // Opening the pipe waits for the processor to open it: the run is past its
  // start-up then, and hangs until the request comes.
  std::FILE* request = std::fopen(fifo.c_str(), "wb");
  ASSERT_NE(nullptr, request);
  EXPECT_EQ("", read_file(work_ + kSep + "response.rsp"));
  std::fputs("A\r\n", request);
  std::fclose(request);
  run_thread.join();
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "A\r\n", r.response_list);
}

// A local user who plants links where the processor writes changes nothing
// through them: the files it makes are new files or replace the link.
TEST_F(ProcessorTest, PlantedLinksAreNotFollowed) {
  write_config();
  write_names("A;1;10 ;\r\n");
  write_standard_dirs();
  const std::string victim = dir_.file("victim");
  write_file(victim, "precious");
  ASSERT_EQ(0, symlink(victim.c_str(), (work_ + kSep + "response.rsp").c_str()));
  ASSERT_EQ(0, symlink(victim.c_str(), (base_ + kSep + "FENWA002.PKT").c_str()));
  ProcessorRun r = run("A\r\n");
  ASSERT_EQ(0, r.exit_code);
  EXPECT_EQ("precious", read_file(victim));
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "A\r\n", r.response_list);
  for (const std::string& path : {work_ + kSep + "response.rsp", r.packet_path}) {
    struct stat status;
    ASSERT_EQ(0, lstat(path.c_str(), &status)) << path;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << path;
    EXPECT_EQ(0u, status.st_mode & 022u) << path << ": no other user may change it";
  }
}

// A mailer that never removes what it sent leaves packets behind: a run
// removes its kind that are older than a day, and nothing else.
TEST_F(ProcessorTest, PacketsOlderThanADayAreRemoved) {
  write_config();
  write_names("");
  write_dirs("");
  constexpr long kHour = 3600;
  const auto plant = [this](const std::string& name, long age_seconds) {
    write_file(base_ + kSep + name, "old");
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age_seconds;
    times[1] = times[0];
    lutimes((base_ + kSep + name).c_str(), times);
  };
  plant("FE0A0B0C.PKT", 25 * kHour);  // a day old: goes
  plant("FE0A0B0D.PKT", 23 * kHour);  // younger: stays, a mailer may still send it
  plant("0A0B0C0D.PKT", 48 * kHour);  // not the processor's name: stays
  plant("FE0A0B0C.ZIP", 48 * kHour);
  plant("target", 48 * kHour);
  ASSERT_EQ(0, symlink((base_ + kSep + "target").c_str(), (base_ + kSep + "FE0A0B0E.PKT").c_str()));
  ProcessorRun r = run("");
  ASSERT_EQ(0, r.exit_code);
  std::vector<std::string> left = directory_entries(base_);
  const std::string own = r.packet_path.substr(base_.size() + 1);
  left.erase(std::find(left.begin(), left.end(), own));
  EXPECT_EQ((std::vector<std::string>{"0A0B0C0D.PKT", "DIRS.KLT", "FE0A0B0C.ZIP", "FE0A0B0D.PKT",
                                      "FE0A0B0E.PKT", "FENWA.CNF", "FENWA.DB", "FENWA.DB-shm",
                                      "FENWA.DB-wal", "NAMES.KLT", "target"}),
            left);
}
#endif  // _WIN32

TEST_F(ProcessorTest, MoreThanAThousandNames) {
  write_config();
  write_names("N1000;1;1 ;\r\nN1001;1;1 ;\r\n");
  write_standard_dirs();
  std::string list;
  for (int i = 1; i <= 1001; ++i) list += "N" + std::to_string(i) + "\r\n";
  ProcessorRun r = run(list);
  ASSERT_EQ(0, r.exit_code);
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub_ + "N1000\r\n", r.response_list);
  EXPECT_NE(std::string::npos,
            r.log.find("- Requested: N1000\n? More than 1000 names requested, the rest is ignored.\n"));
  EXPECT_EQ(std::string::npos, r.log.find("N1001 not found"));
}

TEST_F(ProcessorTest, HostileInputNeverBreaksTheRun) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  const std::string megabyte_line(1 << 20, 'Q');
  struct Case {
    const char* what;
    std::string config, names, dirs, request, session;
  } cases[] = {
      {"binary request list", "", "A;1;1 ;\r\n", "/p/\r\n",
       garbage + "\r\n" + std::string("A\0B \r\n", 6) + megabyte_line + " \r\nA\r\n", ""},
      {"garbage everywhere", garbage, garbage, garbage, garbage, garbage},
      {"truncated session info", "", "A;1;1 ;\r\n", "/p/\r\n", "A\r\n", std::string(100, 'x')},
      {"megabyte index lines", "", megabyte_line + "\r\n" + megabyte_line, megabyte_line + "\n",
       "*.*\r\n", ""},
      {"NULs in the index", "", std::string("A\0;1;1 ;\r\n;\0;\0;\r\nB;\0\r\n", 22),
       std::string("\0\r\n", 3), "*.*\r\n?\r\n", ""},
  };
  for (const Case& c : cases) {
    std::remove((base_ + kSep + "FENWA.CNF").c_str());
    if (!c.config.empty()) write_file(base_ + kSep + "FENWA.CNF", c.config);
    write_names(c.names);
    write_dirs(c.dirs);
    request_.session_info = c.session;
    ProcessorRun r = run(c.request);
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 50) << c.what << ": " << r.exit_code;
    EXPECT_TRUE(r.packet.valid) << c.what;
  }
  request_.session_info.clear();
}

// Started without WQ, or with an empty one, the processor says why, waits
// ten seconds and ends with an empty response list, so that the mailer
// sends nothing.  The only test that pays the wait: both runs wait at
// once, alone in their test, so that ctest runs the wait beside the others.
TEST_F(ProcessorTest, MissingOrEmptyWqWaitsAndEndsQuietly) {
  const std::string empty_work = dir_.file("empty-wq");
  make_directory(empty_work);
  Request unset = request_;
  unset.request_list = "A\r\n";
  unset.wq = WqSetting::kUnset;
  Request empty = unset;
  empty.wq = WqSetting::kEmpty;
  const auto start = std::chrono::steady_clock::now();
  ProcessorRun without;
  std::thread waiting([&] { without = run_request(kBin, base_, work_, unset); });
  const ProcessorRun with_empty = run_request(kBin, base_, empty_work, empty);
  waiting.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(9500))
      << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
  const struct {
    const char* what;
    const ProcessorRun& run;
    const std::string& work;
  } runs[] = {{"unset", without, work_}, {"empty", with_empty, empty_work}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(0, r.run.exit_code);
    EXPECT_EQ("Wyncrest RequestProcessor V0.995OS2\n\n"
              "*** ERROR *** WQ-Variable not found!!!!!!!!!!!!!\n\n",
              r.run.console);
    EXPECT_EQ("", r.run.errors);
    EXPECT_TRUE(r.run.response_list_exists);
    EXPECT_EQ("", r.run.response_list);
    EXPECT_EQ("", r.run.log);
    EXPECT_EQ((std::vector<std::string>{"request.req", "response.rsp", "session.dat"}),
              directory_entries(r.work));
  }
  EXPECT_TRUE(directory_entries(base_).empty());
}

}  // namespace
