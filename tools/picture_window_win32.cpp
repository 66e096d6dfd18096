// picture_window.exe FILE...: the vemto window with -a ticked and the files
// handled as a drop, which leaves the loop picture of the last one under the
// list. For the README's screenshots.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "window/language.h"
#include "win32/vemto_main.h"
#include "window/start_language.h"
#include "window/window_texts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vemto::SetLanguage(vemto::StartLanguage());
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> files;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        files.emplace_back(arguments[i], arguments[i] + wcslen(arguments[i]));
    }
    LocalFree(arguments);
    const std::u16string title(vemto::window_texts::kTitle);
    TVEMTO_MAIN form(instance, std::wstring(title.begin(), title.end()));
    // Clicked as a user does, so that the boxes -a leaves out are greyed.
    if (SendMessageW(form.C_a, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageW(form.C_a, BM_CLICK, 0, 0);
    ShowWindow(form.Handle(), SW_SHOWNORMAL);
    UpdateWindow(form.Handle());
    if (!files.empty()) vemto::OnDropFiles(form, vemto::DroppedPaths(files));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(form.Handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
