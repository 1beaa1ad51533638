// The command reader: every row of the command table with its argument parsers,
// the reader's own replies, and the line-length boundary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/message.h"
#include "base/output.h"
#include "frontend/reader.h"
#include "base/settings.h"
#include "support.h"

namespace {

using testsupport::captureStdout;

// The fields a message type carries, as one comparable text.
std::string describe(const EngineMessage& m) {
  // Types with data get a text of their own; the rest fall to the default and show just their
  // number. A message type that gains a field needs a case here, or the tests will not notice a
  // wrong value in it.
  switch (m.type) {
    case Level:
      // The base and the increment are in seconds: "level 0 2:30 12" gives 2 * 60 + 30 = 150 and
      // 12. Milliseconds are added only when they are not zero, padded to three digits, so an
      // increment of 0.01 shows as "0.010" and one of 12 as plain "12".
      return format("level %d %d %d", m.levelMoves, m.levelBase, m.levelIncrement) +
             (m.levelIncrementMs ? format(".%03d", m.levelIncrementMs) : "");
    case Time:
      // The rows expect the sign to be dropped (-1500 becomes 1500) and a number too large for an
      // int to stop at 2147483647 instead of wrapping.
      return format("time %d", m.clockValue);
    case Otim:
      return format("otim %d", m.clockValue);
    case UserMove:
      // Without a promotion letter the last number is -1. "E7E8Q" gives 12, 4 and 4: from e7, to
      // e8, and the same piece number that "qd8" puts on the board in edit mode.
      return format("move %d %d %d", m.fromSquare, m.toSquare, m.promote);
    case PonderMove:
      return format("ponder %d %d %d", m.fromSquare, m.toSquare, m.promote);
    case Result:
      // The brackets make an empty text visible: "result 0-1" must give "result 2 []".
      return format("result %d [%s]", m.resultCode, m.resultText.c_str());
    case Name:
      return format("name [%s]", m.nameText.c_str());
    case Rating:
      // A missing or unreadable number counts as 0, and reading stops there: "rating 2100 x 1800"
      // gives 2100 and 0, not 1800.
      return format("rating %d %d", m.rating1, m.rating2);
    case EditCastle:
      // The rows fit a sum of 4 for "+", 2 for "b" and 1 for "000": "+w000" is 4 + 0 + 1 = 5,
      // "-b000" is 0 + 2 + 1 = 3 and "-w00" is 0.
      return format("castle %d", m.castleCode);
    case EditEnPassant:
      // Squares count from a8 along the ranks, so e3 is 5 * 8 + 4 = 44 and a6 is 2 * 8 + 0 = 16.
      // The row "ep e4" expects a refusal, since no en passant square lies on the fourth rank.
      return format("ep %d", m.editSquare);
    case EditPutPiece:
      return format("put %d %d", m.pieceKind, m.editSquare);
    case EditClearSquare:
      return format("clear %d", m.editSquare);
    case SetBoard:
      return format("setboard [%s]", m.fenText.c_str());
    case Ping:
      // Ping, SetTimePerMove and SetDepth share the commandValue field; the word in front keeps a
      // mix-up of the three types from passing.
      return format("ping %d", m.commandValue);
    case SetTimePerMove:
      return format("st %d", m.commandValue);
    case SetDepth:
      return format("sd %d", m.commandValue);
    default:
      // The number is the enumerator's value, so inserting or reordering message types changes
      // what rows such as "type 4" for "new" must say.
      return format("type %d", m.type);
  }
}

// Empties the queue in posting order. A taken message belongs to the caller, hence the delete; a
// null pointer marks the empty queue and ends the loop.
std::vector<std::string> drainQueue() {
  std::vector<std::string> posted;
  while (EngineMessage* m = commandQueue.takeMessage()) {
    posted.push_back(describe(*m));
    delete m;
  }
  return posted;
}

std::string unknown(const std::string& line) { return "Error  (unknown command) : " + line + "\n"; }

// The command queue and the reader's modes are globals shared by the tests. Both are reset before
// and after each test, because some tests end with protocol mode switched on or could fail with
// messages still queued.
class FrontendReader : public ::testing::Test {
 protected:
  void SetUp() override {
    commandQueue.clear();
    resetReader();
  }
  void TearDown() override {
    commandQueue.clear();
    resetReader();
  }

  // Runs one line; returns what it wrote and fills `posted`.
  std::string run(const std::string& line, std::vector<std::string>& posted,
                  ReaderStep expected = ReaderStep::GoOn) {
    ReaderStep step = ReaderStep::GoOn;
    // The lambda stores the step through its reference capture while the output is being
    // collected, so one call yields both the text and the step.
    std::string out = captureStdout([&] { step = processCommandLine(line); });
    // The casts turn the scoped enum into a plain number that a failure message can show. A
    // mismatch is recorded without ending the run, so the caller still gets its output and
    // messages.
    EXPECT_EQ(static_cast<int>(step), static_cast<int>(expected)) << "line [" << line << "]";
    // Replaces the old contents, so a test can reuse one vector and still see just the messages of
    // the latest line.
    posted = drainQueue();
    return out;
  }
};

// One row of the command table test. The field `posted` has three states: a null pointer for a
// rejected line, an empty string for a line that is silently ignored, and otherwise the describe()
// text of the single message expected.
struct LineCase {
  const char* line;
  bool editMode;
  const char* posted;  // nullptr: an unknown command (nothing posted, the error line written)
};

// Squares: a8 = 0 ... h1 = 63; e7 12, e5 28, e4 36, e3 44, e2 52, e1 60, e8 4.
const LineCase LineCases[] = {
    // Exact words: the lower-case copy must be the word and nothing more.
    {"new", false, "type 4"},
    {"NEW", false, "type 4"},
    {"  New", false, "type 4"},
    {"new ", false, nullptr},
    {"go now", false, nullptr},
    {"", false, nullptr},
    {"random", false, "type 6"},
    {"?", false, "type 14"},
    {"bk", false, "type 18"},
    {"protover 3", false, nullptr},
    // Clock parser; "name Mr. Time" contains "time" but does not start with it.
    {"time 1500", false, "time 1500"},
    {"time -1500", false, "time 1500"},
    {"otim 20", false, "otim 20"},
    {"TIME 77", false, "time 77"},
    {"time 99999999999", false, "time 2147483647"},
    {"name Mr. Time", false, "name [Mr. Time]"},
    // Level parser.
    {"level 40 5 0", false, "level 40 300 0"},
    {"level 0 2:30 12", false, "level 0 150 12"},
    {"level 40 5 1:30", false, "level 40 300 90"},
    {"level 1 0:15 2", false, "level 1 15 2"},
    {"level 0 0:10 0.1", false, "level 0 10 0.100"},  // fractional increments, to the millisecond
    {"level 0 0 0.01", false, "level 0 0 0.010"},
    {"level 0 2 1.2345", false, "level 0 120 1.234"},
    {"level 40 5", false, nullptr},
    {"level 40 :30 0", false, nullptr},
    // Ponder parser.
    {"ponder e7e5", false, "ponder 12 28 -1"},
    {"ponder", false, nullptr},
    {"ponder e9e5", false, nullptr},
    // Result parser works on the line as typed.
    {"result 1-0 {White mates}", false, "result 0 [{White mates}]"},
    {"RESULT 1/2-1/2 {Draw by Repetition}", false, "result 1 [{Draw by Repetition}]"},
    {"result 0-1", false, "result 2 []"},
    {"result * {Aborted}", false, "result 3 [{Aborted}]"},
    {"result 2-0", false, nullptr},
    {"result", false, nullptr},
    // Name and rating never fail once the word starts the line.
    {"name", false, "name []"},
    {"NAME   Deep  Thought", false, "name [Deep  Thought]"},
    {"rating", false, "rating 0 0"},
    {"rating 2100 1800", false, "rating 2100 1800"},
    {"rating 2100", false, "rating 2100 0"},
    {"rating 2100 x 1800", false, "rating 2100 0"},
    // "." and the edit-mode rows outside edit mode.
    {".", false, "type 28"},
    {"c", false, nullptr},
    {"#", false, nullptr},
    {"castle +w000", false, nullptr},
    {"ep e3", false, nullptr},
    {"pe4", false, nullptr},
    {"xe4", false, "type 52"},  // standard notation in the console, judged by the engine
    // Edit mode.
    {"c", true, "type 32"},
    {"#", true, "type 33"},
    {"castle +w000", true, "castle 5"},
    {"castle -w00", true, "castle 0"},
    {"castle -b000", true, "castle 3"},
    {"castle +b00", true, "castle 6"},
    {"castle +w0", true, nullptr},
    {"castle", true, nullptr},
    {"ep e3", true, "ep 44"},
    {"ep a6", true, "ep 16"},
    {"ep e4", true, nullptr},
    {"ep e3 ", true, nullptr},
    {"Pe4", true, "put 0 36"},
    {"Ke1", true, "put 5 60"},
    {"qd8", true, "put 4 3"},
    {"xe4", true, "clear 36"},
    {"ke9", true, nullptr},
    {"ze4", true, nullptr},
    {"e2e4", true, "move 52 36 -1"},
    // Ignored interface replies: nothing posted, nothing written (posted "").
    {"accepted draw", false, ""},
    {"rejected setboard", false, ""},
    {"pause", true, ""},
    {"computer", false, ""},
    // Moves go to the move reader.
    {"e2e4", false, "move 52 36 -1"},
    {"E7E8Q", false, "move 12 4 4"},
    {"e2e9", false, nullptr},
    // setboard keeps the position's letter case.
    {"setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false,
     "setboard [rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1]"},
    {"SetBoard   8/8/8/8/8/8/8/K6k w - - 0 1", false, "setboard [8/8/8/8/8/8/8/K6k w - - 0 1]"},
    {"setboard", false, nullptr},
    // ping, st (posted in centiseconds) and sd: the word, its number, nothing more.
    {"ping 17", false, "ping 17"},
    {"PING 3", false, "ping 3"},
    {"ping", false, nullptr},
    {"ping x", false, nullptr},
    {"st 5", false, "st 500"},
    {"st 0.25", false, "st 25"},
    {"st 5 0", false, nullptr},
    {"sd 6", false, "sd 6"},
    {"sd", false, nullptr},
    {"sdx 6", false, nullptr},
};

TEST_F(FrontendReader, CommandTableAndParsers) {
  for (const LineCase& c : LineCases) {
    resetReader();
    // Set directly, because sending "edit" would post a message of its own. It follows the reset
    // so that the row's value is the one in force.
    readerEditMode = c.editMode;
    std::vector<std::string> posted;
    std::string out = run(c.line, posted);
    std::string trimmed = c.line;
    // The error line echoes the input without its leading blanks but with its trailing ones, so
    // "new " keeps its blank. For an empty line find_first_not_of() returns npos, and the erase
    // leaves it empty.
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    // The null check must come first, as the next branch reads the first character through the
    // pointer.
    if (c.posted == nullptr) {
      // The streamed text is evaluated only when the check fails, that is when something was
      // posted, so front() is never called on an empty vector.
      EXPECT_TRUE(posted.empty()) << "line [" << c.line << "] posted " << posted.front();
      EXPECT_EQ(out, unknown(trimmed)) << "line [" << c.line << "]";
    } else if (*c.posted == '\0') {
      EXPECT_TRUE(posted.empty()) << "line [" << c.line << "]";
      EXPECT_EQ(out, "") << "line [" << c.line << "]";
    } else {
      // An ASSERT, because the next line reads posted[0]. It also leaves the test function, so the
      // rows after a failing one are not run.
      ASSERT_EQ(posted.size(), 1u) << "line [" << c.line << "]";
      EXPECT_EQ(posted[0], c.posted) << "line [" << c.line << "]";
      EXPECT_EQ(out, "") << "line [" << c.line << "]";
    }
  }
}

TEST_F(FrontendReader, BareWordsPostTheirTypes) {
  // These words are compared by enumerator name, so unlike the numbered table rows they keep
  // passing when the message types are renumbered.
  const std::pair<const char*, int> words[] = {
      {"force", Force},   {"white", SetWhite},   {"black", SetBlack}, {"go", Go},
      {"draw", DrawOffer}, {"hint", Hint},        {"undo", Undo},      {"remove", Remove},
      {"hard", PonderOn},  {"easy", PonderOff},   {"post", Post},      {"nopost", NoPost},
      {"analyze", Analyze}, {"fritz", FritzMode},
  };
  for (const auto& [word, type] : words) {
    resetReader();
    std::vector<std::string> posted;
    EXPECT_EQ(run(word, posted), "") << word;
    ASSERT_EQ(posted.size(), 1u) << word;
    EXPECT_EQ(posted[0], format("type %d", type)) << word;
  }
}

TEST_F(FrontendReader, ProtocolModeIgnoresDisplayCommand) {
  std::vector<std::string> posted;
  // Has to run before "xboard", since the same word is accepted in console mode and this test
  // never switches back.
  run("d", posted);
  EXPECT_EQ(posted, std::vector<std::string>{"type 1"});
  EXPECT_TRUE(ConsoleMode);
  run("xboard", posted);
  EXPECT_EQ(posted, std::vector<std::string>{"type 2"});
  EXPECT_FALSE(ConsoleMode);
  // In protocol mode the word is swallowed: no message and no error line either.
  EXPECT_EQ(run("d", posted), "");
  EXPECT_TRUE(posted.empty());
}

TEST_F(FrontendReader, EditModeIsLeftWithDot) {
  std::vector<std::string> posted;
  run("edit", posted);
  EXPECT_EQ(posted, std::vector<std::string>{"type 31"});
  // The reader changes its own flag while handling the line, without waiting for the engine, so
  // the very next line is already read by the edit rules.
  EXPECT_TRUE(readerEditMode);
  run(".", posted);
  EXPECT_EQ(posted, std::vector<std::string>{"type 34"});
  EXPECT_FALSE(readerEditMode);
  // The same dot now gives 28 instead of 34, which shows that the flag, and not the text, chooses
  // the meaning.
  run(".", posted);
  EXPECT_EQ(posted, std::vector<std::string>{"type 28"});
}

TEST_F(FrontendReader, QuitAndByeEndTheReader) {
  std::vector<std::string> posted;
  for (const char* line : {"quit", "bye", "QUIT", "  Bye"}) {
    EXPECT_EQ(run(line, posted, ReaderStep::Quit), "") << line;
    // The returned step is the whole signal to the caller; the reader itself must not put anything
    // in the queue.
    EXPECT_TRUE(posted.empty()) << line;
  }
  // The words must stand alone. With more text behind them the line is an unknown command, and
  // run() checks by default that the step is GoOn.
  EXPECT_EQ(run("quit now", posted), unknown("quit now"));
}

TEST_F(FrontendReader, FeatureLineIsExactAndWhole) {
  std::vector<std::string> posted;
  const std::string feature = run("protover 2", posted);
  // A search with rfind() from position 0 can match only at the very start, so this tests the
  // beginning of the reply and leaves the later options open.
  EXPECT_EQ(feature.rfind(
                "feature draw=1 myname=\"Kelvo 1.22 R.T\" time=1 variants=\"normal\" random=0 setboard=1 ping=1 "
                "analyze=1 pause=0 reuse=0 memory=1 smp=1\nfeature option=\"OwnBook -check 1\"\n",
                0),
            0u)
      << feature;
  EXPECT_NE(feature.find("\nfeature option=\"Style -combo *Classic /// Modern\"\n"), std::string::npos) << feature;
  // The closing text is 16 characters long, counting both line ends. It must come last, as the
  // end-to-end tests take "done=1" as the sign that the list is complete.
  EXPECT_EQ(feature.substr(feature.size() - 16), "\nfeature done=1\n") << feature;
  // This command is found anywhere in the line, with other words around it, whereas "new" or
  // "quit" must be the entire line. The version number still counts: the table rejects "protover
  // 3".
  EXPECT_EQ(run("xx protover 2 yy", posted), feature);
  // Covers the second call, whose messages replaced those of the first: the feature reply is
  // written directly and never passes through the queue.
  EXPECT_TRUE(posted.empty());
}

// The console's help lists every command with its arguments; in protocol mode
// the original list stays.
TEST_F(FrontendReader, HelpTextIsExact) {
  std::vector<std::string> posted;
  const std::string console = run("HELP", posted);
  EXPECT_EQ(console.rfind("Note: All commands are  upper or lower case\n", 0), 0u) << console;
  // The leading line end ties each piece to the start of a line, and the pieces stop before the
  // explanations, so those can be reworded without breaking the test.
  for (const char* line : {"\nsave FILE - write the game as PGN; load FILE - ", "\nboard on | board off - ",
                           "\nlevel MOVES MINUTES[:SECONDS] INCREMENT - ", "\nMoves: e2e4, e7e8q, or standard notation: "})
    EXPECT_NE(console.find(line), std::string::npos) << line;
  const std::string help =
      "Note: All commands are  upper or lower case\n"
      "Help - It produces this output of all legal commands\n"
      "Quit or Exit or Bye - Exits the program\n"
      "d - display board \nanalyze\nbk\nblack\ndraw\neasy\nedit\nexit\nforce\nfritz\ngo\nhard\nhint\n"
      "level\nname\nnew\nnopost\notim\nponder\npost\nrandom\nrating\nremove\ntime\nundo\nwhite\nxboard\n"
      "moves in format e2e4\n";
  // The switch has to come after the console text was taken, because the mode decides which of the
  // two lists "help" prints.
  run("xboard", posted);
  // Compares the whole text, so a changed blank or line end fails too, such as the blank after
  // "display board".
  EXPECT_EQ(run("help", posted), help);
  EXPECT_TRUE(posted.empty());
}

TEST_F(FrontendReader, LineLengthBoundary) {
  std::vector<std::string> posted;
  // A run of one letter is no command, so a line at the limit must be read normally and answered
  // as unknown, with the step still GoOn.
  const std::string longest(MaxLineChars, 'a');
  EXPECT_EQ(run(longest, posted), unknown(longest));
  const std::string tooLong(MaxLineChars + 1, 'a');
  // One character more gives TooLong, with the full line echoed. The 253 is written out here while
  // the lengths come from MaxLineChars, so a new limit means changing this text as well.
  EXPECT_EQ(run(tooLong, posted, ReaderStep::TooLong),
            "Error (Fatal - too much input - max is 253 chars) : " + tooLong + "\n");
  EXPECT_TRUE(posted.empty());
}

}  // namespace
