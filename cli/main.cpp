// vemto: the loop search from a terminal or a script.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli/vemto_command.h"
#include "window/start_language.h"

int main(int argc, char** argv) {
    // The log's first line is written in the locale's narrow character set;
    // nothing else depends on the C locale, so only its character set is loaded.
    std::setlocale(LC_CTYPE, "");
    vemto::SetLanguage(vemto::StartLanguage());
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vemto::RunVemto(args, std::cout, std::cerr);
}
