/*
 * Checks reply templates against the built-in English. english_file writes the built-in texts out
 * as a template file, and parsing it must give back the same texts. The other checks cover
 * encoding into CP866, fault messages that name the file and line, the length limits, placeholder
 * expansion, and how Reply lines in the caller settings choose a template. Each fault case starts
 * from that English file and changes one line, so the only fault is on that line.
 */
#include "reply_template.h"

#include <gtest/gtest.h>

#include "caller_rules.h"

namespace {

// The English template as a file: every key, in the words of the built-in.
std::string english_file() {
  std::string text = "# English\ncharset = ASCII\n";
  const ReplyTemplate& english = english_reply_template();
  for (int i = 0; i < kReplyTextCount; ++i) {
    std::string value = english.Texts[i];
    // Greeting, header and footer are held as lines joined by CR LF. Each join becomes a new line
    // that repeats the key, so "Regards\r\n   {sysop_name}" becomes "footer = Regards" and "footer
    // =    {sysop_name}". The three-blank indent survives because only one blank after "=" is
    // dropped.
    std::size_t at = 0;
    while ((at = value.find("\r\n")) != std::string::npos)
      value.replace(at, 2, std::string("\n") + kReplyKeys[i] + " = ");
    // Every key is written, even an empty one such as sent, because every key but charset is
    // required.
    text += std::string(kReplyKeys[i]) + " = " + value + "\n";
  }
  return text;
}

TEST(ReplyTemplateTest, EnglishIsTodaysWords) {
  const ReplyTemplate& english = english_reply_template();
  EXPECT_EQ("found. ", english.text(ReplyText::kFound));
  EXPECT_EQ("", english.text(ReplyText::kSent));
  EXPECT_EQ("Regards\r\n   {sysop_name}", english.text(ReplyText::kFooter));
  ReplyTemplate parsed;
  std::string problem;
  ASSERT_TRUE(parse_reply_template(english_file(), "en.rpl", &parsed, &problem)) << problem;
  for (int i = 0; i < kReplyTextCount; ++i) EXPECT_EQ(english.Texts[i], parsed.Texts[i]);
}

TEST(ReplyTemplateTest, EncodesInItsCharset) {
  // Drops the comment and ASCII lines, keeps everything from subject on, and puts charset first,
  // since charset must come before every text.
  const std::string russian = "charset = CP866\n" + english_file().substr(
                                  english_file().find("subject"));
  std::string text = russian;
  // 22 is the length of "not_found = not found.". The new words are UTF-8 in the source, and the
  // parser turns them into CP866 bytes.
  text.replace(text.find("not_found = not found."), 22, "not_found = не найден, Ёж.");
  ReplyTemplate parsed;
  std::string problem;
  ASSERT_TRUE(parse_reply_template(text, "ru.rpl", &parsed, &problem)) << problem;
  EXPECT_EQ("\xAD\xA5 \xAD\xA0\xA9\xA4\xA5\xAD, \xF0\xA6.", parsed.text(ReplyText::kNotFound));
  EXPECT_EQ(ReplyCharset::kCp866, parsed.Charset);
  EXPECT_STREQ("CHRS: CP866 2", reply_charset_kludge(parsed.Charset));
}

TEST(ReplyTemplateTest, FaultsNameFileAndLine) {
  struct Case {
    const char* Replace;  // the text put in place of line 5 (greeting)
    const char* Problem;
  } cases[] = {
      {"greeting = Hello {caller},", "t.rpl line 5: unknown placeholder {caller}"},
      {"greeting = Hello {caller_name", "t.rpl line 5: a \"{\" without its \"}\""},
      {"greeting = Hello {max_kb}", "t.rpl line 5: {max_kb} stands only in a verdict"},
      {"greeting = Hallo Günter", "t.rpl line 5: U+00FC at column 19 cannot be written"},
      {"greeting = \xFF", "t.rpl line 5: byte 0xFF at column 12 is not UTF-8"},
      {"greetings = Hello", "t.rpl line 5: unknown key \"greetings\""},
      {"Hello", "t.rpl line 5: a line is: key = text"},
      {"subject = again", "t.rpl line 5: subject is given twice"},
      {"charset = CP866", "t.rpl line 5: charset is given once, before every text"},
      {"greeting = 0123456789012345678901234567890123456789012345678901234567890123456789"
       "0123456789",
       "t.rpl line 5: greeting is longer than 79 characters"},
      {"", "t.rpl: greeting is missing"},
  };
  for (const Case& c : cases) {
    std::string text = english_file();
    // Lines: comment, charset, subject, from_name, greeting.
    const std::size_t start = text.find("greeting");
    text.replace(start, text.find('\n', start) - start, c.Replace);
    ReplyTemplate parsed;
    std::string problem;
    EXPECT_FALSE(parse_reply_template(text, "t.rpl", &parsed, &problem)) << c.Replace;
    // The problem must begin with the expected words. Columns count characters from 1: "greeting =
    // " fills 11, so 0xFF sits at column 12, and the umlaut in "Hallo Günter" is character 19.
    EXPECT_EQ(0u, problem.find(c.Problem)) << problem;
  }
}

TEST(ReplyTemplateTest, VerdictsKeepTheNameColumn) {
  std::string text = english_file();
  const std::size_t at = text.find("not_found = not found.");
  // "not found." is 10 characters; 63 more make 73, one past the verdict limit of 72 (other texts
  // allow 79).
  text.insert(at + 22, std::string(63, '.'));  // 73 characters
  ReplyTemplate parsed;
  std::string problem;
  EXPECT_FALSE(parse_reply_template(text, "t.rpl", &parsed, &problem));
  EXPECT_NE(std::string::npos, problem.find("not_found is longer than 72 characters")) << problem;
}

TEST(ReplyTemplateTest, Expands) {
  ReplyValues values;
  values[ReplyValue::kCallerName] = "Joe Caller";
  values[ReplyValue::kCount] = "{count}";
  EXPECT_EQ("Hi Joe Caller, {x} {count}",
            expand_reply_text("Hi {caller_name}, {{x}} {count}", values));
}

TEST(ReplyTemplateTest, ReplyLineChoosesByCaller) {
  CallerSettings settings;
  std::string problem;
  EXPECT_EQ(CallerSettingLine::kTaken,
            parse_caller_setting("REPLY", "2:*/* Protected de.rpl", "Reply 2:*/* Protected de.rpl",
                                 3, &settings, &problem));
  EXPECT_EQ(CallerSettingLine::kTaken,
            parse_caller_setting("REPLY", "* ru.rpl", "Reply * ru.rpl", 4, &settings, &problem));
  // A Reply line needs an address mask and exactly one file; none or two are refused.
  EXPECT_EQ(CallerSettingLine::kBad,
            parse_caller_setting("REPLY", "2:*/*", "Reply 2:*/*", 5, &settings, &problem));
  EXPECT_EQ(CallerSettingLine::kBad, parse_caller_setting("REPLY", "* a.rpl b.rpl",
                                                          "Reply * a b", 6, &settings, &problem));
  CallerFacts proved{{{FidoAddress{2, 5020, 1, 0}, true, -1}}, ""};
  CallerFacts unproved{{{FidoAddress{2, 5020, 1, 0}, false, -1}}, ""};
  // The proved address gets de.rpl from the Protected rule; the unproved one matches only the "*"
  // rule. Line keeps the settings line number passed in.
  ASSERT_NE(nullptr, deciding_reply_rule(settings, proved));
  EXPECT_EQ("de.rpl", deciding_reply_rule(settings, proved)->File);
  EXPECT_EQ("ru.rpl", deciding_reply_rule(settings, unproved)->File);
  EXPECT_EQ(3, deciding_reply_rule(settings, proved)->Line);
}

}  // namespace
