// vemto.exe: the command-line face on the Windows console. Arguments arrive as
// UTF-16 and are handed on as UTF-8; the console is switched to UTF-8 output.
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/vemto_command.h"
#include "engine/support/text.h"
#include "window/start_language.h"

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    vemto::SetLanguage(vemto::StartLanguage());
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        args.push_back(vemto::ToUtf8(std::u16string(arg.begin(), arg.end())));
    }
    return vemto::RunVemto(args, std::cout, std::cerr);
}
