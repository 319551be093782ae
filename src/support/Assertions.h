// The fatal stop as a value: the message of the assertion box and the
// place named in its title, and the box's two lines. Nothing here ends the
// run: a front end does (driver/FatalStop.h for quarvel), and support
// answers a stop that it meets as a value or hands it to the front end's
// handler (the debug trace's Halt).
//
// Every stop names its own place, "<module>.<procedure>" of the program (as
// "Quarvel.LinkProgram"): the box's title shows it, so it stays the same
// wherever the code that stops is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvel {
inline namespace support {

// A stop: the message of the assertion box and the place named in its title.
struct Stop {
  std::string message;
  std::string_view where;
};

// The box's title: "Assertion <program> at <place>", at most 134 characters.
std::string AssertionTitle(std::string_view programName, std::string_view where);
// The box's body: the message cut to 134 characters and padded with blanks
// while shorter than 132 and shorter than the title's length plus 15.
std::string AssertionBody(std::string_view message, std::size_t titleLength);

}  // namespace support
}  // namespace quarvel
