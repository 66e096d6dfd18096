#pragma once
// The command-line face: each option flag is a ticked box carrying its field's
// text, each FILE a dropped file.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemto {

struct VemtoOptions {
    enum class Action { Search, Help, Version, UsageError };
    Action action = Action::Search;
    std::string error;                  // for UsageError
    std::optional<std::string> start;   // -s: start box ticked with this field text
    std::optional<std::string> length;  // -l
    std::optional<std::string> channel; // -c
    bool log = false;                   // -o
    bool automatic = false;             // -a, --auto: find the loop without a start second
    bool rate = false;                  // -v, --verbose: rate each candidate
    bool json = false;                  // --json: one JSON object per file instead of the lines
    bool picture = false;               // --picture: also write each file's loop picture as SVG
    bool check = false;                 // --check: judge the loops of files that loop
    bool fix = false;                   // --fix: with --check, write the right loop of a wrong one
    bool split = false;                 // --split: one file per song of a log of many
    std::vector<double> splitAt;        // --split-at T,T,…: boundaries in seconds
    std::vector<std::string> files;
};

// Parses the arguments after the program name. A flag's value is the rest of
// its argument (-s30) or the next argument (-s 30), whatever it starts with.
VemtoOptions ParseVemtoArguments(std::span<const std::string> args);

// Runs the command: lines (or with --json one JSON object per file, a line
// each) to `out` as UTF-8, usage and refusal to `err`.
// Returns 0 when every file was searched (and its picture written, with
// --picture) or, with --check, its loop found right or none; 1 when any was
// not; 2 for a usage error or a refused drop (no option flag).
int RunVemto(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vemto
