// Every FENWA.SET example of the README and the manual pages is a file the
// programs accept as written: a sysop copies them.  The examples are marked
// in the documents ("<!-- FENWA.SET example -->" in front of an indented
// block of the README, '.\" FENWA.SET example' in front of a .nf block of a
// page), so that none is missed and none drifts.
#include <gtest/gtest.h>

#include <sstream>

#include "file_util.h"
#include "settings.h"

namespace {

const std::string kSourceDir = FENWA_SOURCE_DIR;
const std::string kMadeManDir = FENWA_MADE_MAN_DIR;  // fenwa.1, made at build time

struct Example {
  std::string where;  // file and line of the marker
  std::string text;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The indented block behind each marker, indentation taken off.
std::vector<Example> readme_examples(const std::string& path) {
  const std::vector<std::string> lines = lines_of(read_file(path));
  std::vector<Example> examples;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "<!-- FENWA.SET example -->") continue;
    Example example{path + ":" + std::to_string(i + 1), ""};
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].empty()) ++j;
    for (; j < lines.size() && (lines[j].empty() || lines[j].rfind("    ", 0) == 0); ++j)
      example.text += (lines[j].empty() ? "" : lines[j].substr(4)) + "\n";
    examples.push_back(example);
  }
  return examples;
}

// The text a roff line shows: the escapes a page's example uses.
std::string unescaped_roff(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    const char next = line[++i];
    if (next == '-') out += '-';
    else if (next == 'e') out += '\\';
    else if (next == '&') continue;
    else ADD_FAILURE() << "an escape this test does not know: " << line;
  }
  return out;
}

// The .nf block behind each marker.
std::vector<Example> page_examples(const std::string& path) {
  const std::vector<std::string> lines = lines_of(read_file(path));
  std::vector<Example> examples;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != ".\\\" FENWA.SET example") continue;
    Example example{path + ":" + std::to_string(i + 1), ""};
    std::size_t j = i + 1;
    EXPECT_TRUE(j < lines.size() && lines[j] == ".nf") << example.where << ": no .nf behind";
    for (++j; j < lines.size() && lines[j] != ".fi"; ++j)
      example.text += unescaped_roff(lines[j]) + "\n";
    examples.push_back(example);
  }
  return examples;
}

TEST(SettingsExamplesTest, EveryExampleIsAccepted) {
  std::vector<Example> examples = readme_examples(kSourceDir + "/README.md");
  // The one the README shows today; the pages hold the others.
  EXPECT_GE(examples.size(), 1u) << "a marker was lost";
  std::size_t pages = 0;
  for (const std::string page : {"man/fenwaos2.1", "man/kltidx2.1", "man/kltset2.1",
                                 "man/fenwasrif.1", "man/fenwatry.1", "man/fenwastat.1"}) {
    for (const Example& example : page_examples(kSourceDir + "/" + page)) {
      examples.push_back(example);
      ++pages;
    }
  }
  for (const Example& example : page_examples(kMadeManDir + "/fenwa.1")) {
    examples.push_back(example);
    ++pages;
  }
  // fenwaos2's passwords (twice: fenwa's page is made from it), kltidx2's lists.
  EXPECT_GE(pages, 3u) << "a marker was lost";
  for (const Example& example : examples) {
    EXPECT_NE("", example.text) << example.where;
    Settings settings;
    std::string problem;
    EXPECT_TRUE(parse_settings(example.text, "FENWA.SET", &settings, &problem))
        << example.where << ": " << problem << "\n" << example.text;
  }
}

// The package's FENWA.SET shows every setting commented out ("#Keyword ..."):
// a sysop takes the "#" away and has a line the programs accept.
TEST(SettingsExamplesTest, EveryCommentedSettingOfThePackagesFileIsAccepted) {
  const std::string path = kSourceDir + "/debian/etc/fenwa/FENWA.SET";
  std::size_t settings_shown = 0;
  const std::vector<std::string> lines = lines_of(read_file(path));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 2 || line[0] != '#' || line[1] == ' ') continue;
    ++settings_shown;
    Settings settings;
    std::string problem;
    EXPECT_TRUE(parse_settings(line.substr(1) + "\n", "FENWA.SET", &settings, &problem))
        << path << ":" << i + 1 << ": " << problem;
  }
  // The defaults, the passwords, Address, Caller, Quota and KeepDays.
  EXPECT_GE(settings_shown, 14u) << "a commented setting was lost";
}

}  // namespace
