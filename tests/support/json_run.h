#pragma once
// Runs `vemto --json` and parses its answers back. With VEMTO_JSON_ANSWERS
// naming a file, every answer is also appended to it, a line each, for the
// schema check (answer_schema_check.py) to validate.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/vemto_command.h"

namespace vemto::testing {

struct JsonRun {
    int status;
    std::vector<nlohmann::json> answers;  // one a line of the output
    std::string err;
};

// Parses one answer line, and keeps it for the schema check when asked to.
// The tests run in parallel processes: each line goes in one appending write.
inline nlohmann::json Answered(const std::string& line) {
    if (const char* keep = std::getenv("VEMTO_JSON_ANSWERS"); keep != nullptr && *keep != '\0') {
        std::ofstream(keep, std::ios::binary | std::ios::app) << line + "\n" << std::flush;
    }
    return nlohmann::json::parse(line);
}

inline JsonRun VemtoJson(std::vector<std::string> args) {
    args.insert(args.begin(), "--json");
    std::ostringstream out, err;
    JsonRun run{RunVemto(args, out, err), {}, err.str()};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) run.answers.push_back(Answered(line));
    return run;
}

}  // namespace vemto::testing
