// The program's own texts in the user's language, and the variable that
// chooses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/texts.h"
#include "shell/run_image.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

// Checks the choice of language at three levels: the function that reads the four variables, the
// built program run as a process with a given environment, and a session driven in memory on a
// console set to English. The variables rank LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and null stands
// for one that is unset. The process tests compare only the end of the usage output, so text
// printed before it does not matter to them.
TEST(Language, TheFirstNonEmptyVariableDecides) {
  const struct {
    const char *language, *lc_all, *lc_messages, *lang;
    // Null and empty values are both passed over: in the fourth row LANGUAGE is empty, so LC_ALL
    // decides and the C in LC_MESSAGES is not reached. A Shift-JIS codeset counts as Japanese even
    // under the C or en_US locale, and "en:ja" goes by its first language.
    Language chosen;
  } rows[] = {
      {nullptr, nullptr, nullptr, nullptr, Language::english},
      {"ja_JP.UTF-8", "C.UTF-8", nullptr, nullptr, Language::japanese},
      {"en:ja", nullptr, nullptr, "ja_JP.UTF-8", Language::english},
      {"", "ja_JP.eucJP", "C", nullptr, Language::japanese},
      {"", "", "C", "ja_JP.UTF-8", Language::english},
      {"", "", "", "ja", Language::japanese},
      {nullptr, "C.SJIS", nullptr, nullptr, Language::japanese},
      {nullptr, "en_US.CP932", nullptr, nullptr, Language::japanese},
      {nullptr, "de_DE.UTF-8", nullptr, "ja_JP.UTF-8", Language::english},
  };
  for (const auto& r : rows) {
    // A std::string must not be built from a null pointer, so an unset variable gets its own word;
    // the quotes let an empty value show as ''.
    const auto shown = [](const char* v) { return v == nullptr ? std::string("(unset)") : "'" + std::string(v) + "'"; };
    EXPECT_EQ(language_from(r.language, r.lc_all, r.lc_messages, r.lang), r.chosen)
        << shown(r.language) << " " << shown(r.lc_all) << " " << shown(r.lc_messages) << " " << shown(r.lang);
  }
}

// The real binary: each variable alone chooses the usage's language.
TEST(Language, TheUsageIsInTheLanguageTheEnvironmentChooses) {
  const struct {
    std::vector<std::string> env;
    const char* usage;
  } rows[] = {
      {{"LC_ALL=C.UTF-8"}, kUsageEnglish},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8"}, kUsage},
      {{"LC_ALL=ja_JP.UTF-8"}, kUsage},
      {{"LC_MESSAGES=ja_JP.UTF-8"}, kUsage},
      {{"LANG=ja_JP.UTF-8"}, kUsage},
      {{"LANG=en_GB.UTF-8"}, kUsageEnglish},
      {{"LANGUAGE=en", "LANG=ja_JP.UTF-8"}, kUsageEnglish},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.env.back());
    const ProcessResult r = run_brv({"-h"}, "", row.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with(std::string(row.usage) + "\n")) << r.out;
  }
}

// English help, report hint, dir trailer, open hint and pause, in-process.
TEST(Language, EnglishTextsAtThePrompt) {
  StringSink out;
  // The last, empty line answers the file name that open asks for. No end follows, so run_prompt
  // has to return when the input runs out.
  ScriptInput in("help\ndir\nopen\n\n");
  Console console(out, in, false, Language::english);
  FakeHost host;
  Options options;
  Session session(options, console, host);
  FatBuilder disk;
  // Seven letters and spaces plus CR and LF make the 9 bytes expected in the dir trailer.
  disk.add_file(0, "README.TXT", "read me\r\n");
  host.images["A.IMG"] = disk.image();
  open_new_image(session, "A.IMG", 0);
  run_prompt(session);
  console.finish();
  EXPECT_NE(out.text.find(kReportHintEnglish), std::string::npos) << out.text;
  EXPECT_NE(out.text.find(kHelpTextEnglish), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("        1 files            9 bytes\n\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find(std::string(kOpenHintEnglish) + "\n"), std::string::npos) << out.text;
  // The script does not check a pause, so this text is compared straight from the table.
  EXPECT_EQ(text_of(TextId::pause, Language::english), kPauseTextEnglish);
}

TEST(Cli, HelpVersionAndUnknownLongOptions) {
  // When usage_out is true, out stays empty and is not compared; the usage text is looked for
  // instead.
  const struct {
    std::string arg;
    int status;
    bool usage_out;
    std::string out, err;
  } rows[] = {
      {"--help", 0, true, "", ""},
      {"--version", 0, false, std::string("brv ") + BRV_VERSION + "\n", ""},
      {"--frob", 2, false, "", "brv: unknown option '--frob'; see brv --help\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arg);
    const ProcessResult r = run_brv({row.arg}, "", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    if (row.usage_out) {
      EXPECT_TRUE(r.out.ends_with(std::string(kUsageEnglish) + "\n")) << r.out;
    } else {
      EXPECT_EQ(r.out, row.out);
    }
  }
}

}  // namespace
}  // namespace brv::testing
