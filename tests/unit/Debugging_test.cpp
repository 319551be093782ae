/*
 * Checks the text of assertion boxes and the interactive trace, with string streams in place of a
 * terminal. Trace feeds scripted answers to a Debugging object and collects both what it prints
 * and the stops it hands on. Output appears only after DebugOn, so each test that expects some
 * switches the trace on first.
 */
#include "support/Debugging.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "driver/FatalStop.h"

namespace quarvel {
namespace {

TEST(Assertions, BodyIsPaddedToTheTitleAndCut) {
  // The body is padded to the title length plus 15: 40 + 15 = 55, so 10 letters get 45 blanks.
  EXPECT_EQ(AssertionBody(std::string(10, 'm'), 40), std::string(10, 'm') + std::string(45, ' '));
  EXPECT_EQ(AssertionBody(std::string(140, 'm'), 40), std::string(134, 'm'));
  EXPECT_EQ(AssertionBody(std::string(120, 'm'), 140).size(), 132u);
}

TEST(Assertions, TitleNamesTheProgramAndThePlaceOfTheStop) {
  EXPECT_EQ(AssertionTitle("quarvel", "Quarvel.ProcessArgs"),
            "Assertion quarvel at Quarvel.ProcessArgs");
  // The title is cut at 134 characters, here 10 for "Assertion " and 124 of the name, so the place
  // is lost entirely.
  EXPECT_EQ(AssertionTitle(std::string(200, 'p'), "Quarvel.ProcessArgs"),
            "Assertion " + std::string(124, 'p'));
}

TEST(Assertions, TrueConditionDoesNothingFalseThrowsTheMessageAndThePlace) {
  EXPECT_NO_THROW(Assert(true, "never", "Quarvel.ProcessArgs"));
  try {
    Assert(false, "AllocParamsArray FAIL", "Quarvel.ProcessArgs");
    FAIL();
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message(), "AllocParamsArray FAIL");
    EXPECT_EQ(stop.where(), "Quarvel.ProcessArgs");
  }
}

// Must stay where it was built: debug keeps the address of answers, and its callback captures
// this. The streams and stops are declared before debug so that they exist when it is constructed.
struct Trace {
  std::istringstream answers;
  std::ostringstream out;
  std::vector<Stop> stops;  // what the answer Halt handed on
  Debugging debug{&answers, out, "quarvel",
                  [this](Stop stop) { stops.push_back(std::move(stop)); }};
  explicit Trace(std::string input = "") : answers(std::move(input)) {}
};

TEST(Debugging, OffTraceShowsNothingAndAsksNothing) {
  Trace t("Halt\n");
  t.debug.DebugPause("CallsStartupFile ENTER", 0);
  EXPECT_EQ(t.out.str(), "");
  // The read position is still 0, so the waiting "Halt" was not consumed.
  EXPECT_EQ(t.answers.tellg(), 0);
}

TEST(Debugging, AnswersContinueHaltAndSwitchOff) {
  Trace cont("cont\n");
  cont.debug.DebugOn();
  cont.debug.DebugPause("MinStack", 4096);
  EXPECT_TRUE(cont.debug.IsOn());
  // The value is right-aligned in ten columns after the label: six blanks and "4096".
  EXPECT_NE(cont.out.str().find("MinStack      4096\n"), std::string::npos) << cont.out.str();
  EXPECT_NE(cont.out.str().find("4096   "), std::string::npos)
      << "the box title starts with the value";

  Trace off("o\n");
  off.debug.DebugOn();
  off.debug.DebugPause("x", 0);
  EXPECT_FALSE(off.debug.IsOn());

  // Leading blanks and letter case do not matter in an answer, and "o" above shows that Off may be
  // shortened.
  Trace halt("  HALT\n");
  halt.debug.DebugOn();
  halt.debug.DebugPause("x", 0);
  ASSERT_EQ(halt.stops.size(), 1u) << "Halt hands the stop to the front end";
  EXPECT_EQ(halt.stops[0].message, "Ending");
  EXPECT_EQ(halt.stops[0].where, "Debugging.DebugPause");
  EXPECT_TRUE(cont.stops.empty() && off.stops.empty());

  Trace eof("");
  eof.debug.DebugOn();
  EXPECT_NO_THROW(eof.debug.DebugPause("x", 0));
  EXPECT_TRUE(eof.debug.IsOn()) << "the end of input counts as Cont";
}

TEST(Debugging, WithoutATerminalEveryPauseContinuesUnasked) {
  std::ostringstream out;
  // The null input means no question is asked, so the empty stop callback is never needed.
  Debugging debug(nullptr, out, "quarvel", {});
  debug.DebugOn();
  debug.DebugPause("MinStack", 0);
  EXPECT_TRUE(debug.IsOn());
  EXPECT_EQ(out.str(), "quarvel Debugging\nMinStack         0\n0   quarvel DebugPause\nMinStack\n");
}

TEST(Debugging, ControlCharactersAreShownInOctal) {
  // Tab is 9, octal 11, and newline is 10, octal 12.
  EXPECT_EQ(Debugging::Visible("a\tb\n"), "a<11C>b<12C>");
  EXPECT_EQ(Debugging::Visible("\x7f"), "<177C>");
  EXPECT_EQ(Debugging::Visible(std::string(300, 'x')).size(), 256u);
}

TEST(Debugging, ANewPageStartsAfterFiftyOneLines) {
  Trace t;
  t.debug.DebugOn();
  // Values 0 to 50 fill the first page; the title line is not counted among the 51.
  for (int i = 0; i < 52; ++i) t.debug.Debug("line", i);
  const std::string text = t.out.str();
  const auto page = text.find('\f');
  ASSERT_NE(page, std::string::npos);
  EXPECT_EQ(text.find('\f', page + 1), std::string::npos);
  EXPECT_EQ(text.substr(page + 1), "line        51\n") << "the 52nd line opens the second page";
}

TEST(Debugging, TheWindowTitleShowsWhenTheTraceIsSwitchedOnAgain) {
  Trace t("off\n");
  t.debug.DebugOn();
  t.debug.DebugPause("first", 0);  // answered Off
  t.debug.DebugOn();
  t.debug.Debug("second", 0);
  const std::string title = "quarvel Debugging\n";
  const std::string text = t.out.str();
  ASSERT_EQ(text.rfind(title, 0), 0u) << text;
  // The search starts past the first title, so it can only find a second one.
  const auto again = text.find(title, title.size());
  ASSERT_NE(again, std::string::npos) << text;
  EXPECT_EQ(text.substr(again), title + "second         0\n");
}

}  // namespace
}  // namespace quarvel
