// The Win32 window: built for real, handed WM_DROPFILES with in-memory drop
// handles, read back through its controls.
#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/vemto_command.h"
#include "tests/support/form_expectations.h"
#include "tests/support/language_guard.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"
#include "win32/vemto_main.h"

namespace {

using vemto::testing::RepeatingSong;
using vemto::testing::S98Builder;
using vemto::testing::TempDir;
using vemto::testing::WriteBytes;

// wchar_t is 16 bits wide on Windows, so the units copy one to one into a UTF-16 string and
// surrogate pairs stay whole.
std::string Utf8(const std::wstring& text) { return vemto::ToUtf8(std::u16string(text.begin(), text.end())); }

std::string Text(HWND window) {
    // The reported length leaves out the terminating zero, hence the extra unit. GetWindowTextW
    // returns the count it copied, again without the zero, and the second resize trims the buffer
    // to that.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return Utf8(text);
}

// Reads the list box row by row, top to bottom. In the tests row 0 is the hint, so the lines of
// the first drop start at row 1, and later drops add theirs below.
std::vector<std::string> Items(HWND list) {
    std::vector<std::string> items;
    const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXT takes no buffer size, so the buffer has to be sized from LB_GETTEXTLEN first,
        // with one unit more for the terminating zero.
        std::wstring item(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
        item.resize(size_t(SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()))));
        items.push_back(Utf8(item));
    }
    return items;
}

RECT PlaceInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // A null source window means screen coordinates. The RECT is passed as two points, top left
    // and bottom right, so both corners move into the parent's client area in one call.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A drop handle as the shell makes it: DROPFILES, then the wide paths, each
// ending in a zero, and one more zero.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const auto& path : paths) list += path + L'\0';
    list += L'\0';
    // GHND gives movable memory filled with zeros, so the DROPFILES fields not set below are 0.
    // The handle is no pointer, which is why it is locked before writing.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the distance from the start of the structure to the path list, and fWide says the
    // list is UTF-16. With the wrong flag the paths would be read as single bytes.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // The drop is the memory handle itself, not the locked pointer. Nothing here frees it: it goes
    // to whoever handles WM_DROPFILES.
    return static_cast<HDROP>(memory);
}

std::wstring Wide(const std::filesystem::path& path) { return path.wstring(); }

// Gives each test a real window whose settings file lies in a temporary folder of its own, so no
// saved panel state reaches another test. Tests set controls by message, call Drop, then read the
// list, the files or the recorded refusals. settingsDir is declared before form and is therefore
// destroyed after it, so the folder outlives the window.
class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Create(); }
    void Create() {
        // The new window is built before the assignment destroys the one still held. Tests that
        // need the old window gone first, such as those that change the language, call
        // form.reset() before this.
        form = std::make_unique<TVEMTO_MAIN>(GetModuleHandleW(nullptr), L"vemto_GUI v0.05", SettingsFile());
        // Records the refusal instead of showing it, since a modal box would stop the test until
        // someone closed it. The suffix " / owned" shows that the form was passed as the box's
        // owner.
        form->refusalBox = [this](HWND owner, const std::wstring& text, const std::wstring& caption) {
            refusals.push_back(Utf8(text) + " / " + Utf8(caption) + (owner == form->Handle() ? " / owned" : ""));
        };
    }
    void Drop(const std::vector<std::wstring>& paths) {
        // SendMessageW returns once the window procedure has handled the message. The tests read
        // list and files straight afterwards, so the whole drop has to be finished inside the
        // handler.
        SendMessageW(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    }
    // The path is the same at every call within one test, so a window made after Close() reads
    // what the closed one saved.
    std::wstring SettingsFile() const { return Wide(settingsDir / "vemto" / "vemto_gui.ini"); }
    // Closes the window as the user does, then takes back the quit message that closing posts.
    void Close() {
        SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
        MSG message;
        // The filter takes WM_QUIT alone and leaves other messages queued. Left in the thread's
        // queue, the quit message would end the next message loop run there.
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    TempDir settingsDir;
    std::unique_ptr<TVEMTO_MAIN> form;
    std::vector<std::string> refusals;
};

bool Ticked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

TEST_F(Win32WindowTest, FormGeometryTextsAndInitialState) {
    // The global VEMTO_MAIN has to point at the window just built.
    EXPECT_EQ(VEMTO_MAIN, form.get());
    EXPECT_EQ(Text(form->Handle()), "vemto_GUI v0.05");
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right - client.left, 469);
    EXPECT_EQ(client.bottom - client.top, 378 + 250);  // the form, and the loop picture under it
    const LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    const RECT panel = PlaceInParent(form->Panel);
    EXPECT_EQ(panel.left, 0);
    EXPECT_EQ(panel.top, 0);
    EXPECT_EQ(panel.right, 469);
    EXPECT_EQ(panel.bottom, 113);
    const HWND controls[] = {form->C_s, form->C_l, form->E_s, form->E_l, form->C_c,
                             form->C_o, form->E_c, form->C_a, form->C_v, form->C_k, form->C_p};
    // Entry i of kExpectedPanel describes control i, so the two lists must keep the same order.
    // The assertion catches a control added to one list alone, but not a swapped pair.
    static_assert(std::size(controls) == vemto::testing::kExpectedPanel.size());
    for (size_t i = 0; i < std::size(controls); ++i) {
        const auto& e = vemto::testing::kExpectedPanel[i];
        const RECT place = PlaceInParent(controls[i]);
        EXPECT_EQ(GetParent(controls[i]), form->Panel) << e.name;
        EXPECT_EQ(place.left, e.left) << e.name;
        EXPECT_EQ(place.top, e.top) << e.name;
        EXPECT_EQ(place.right - place.left, e.width) << e.name;
        EXPECT_EQ(place.bottom - place.top, e.height) << e.name;
        EXPECT_EQ(Text(controls[i]), e.text) << e.name;
        // A control that is no button answers BM_GETCHECK with 0, so it counts as unticked and its
        // table entry must say so too.
        EXPECT_EQ(SendMessageW(controls[i], BM_GETCHECK, 0, 0) == BST_CHECKED, e.checked) << e.name;
        EXPECT_TRUE(IsWindowEnabled(controls[i])) << e.name;
    }
    const RECT list = PlaceInParent(form->LIST);
    // The three areas meet without a gap: the panel ends at 113, the list runs from there to 378,
    // and the picture takes the remaining 250 pixels to 628.
    EXPECT_EQ(list.top, 113);
    EXPECT_EQ(list.bottom, 378);
    EXPECT_EQ(list.right, 469);
    const RECT picture = PlaceInParent(form->PICTURE->Handle());
    EXPECT_EQ(picture.left, 0);
    EXPECT_EQ(picture.top, 378);
    EXPECT_EQ(picture.right, 469);
    EXPECT_EQ(picture.bottom, 628);
    EXPECT_EQ(SendMessageW(form->LIST, LB_GETITEMHEIGHT, 0, 0), 13);
    EXPECT_EQ(Items(form->LIST), std::vector<std::string>{vemto::testing::kExpectedHint});
    // Tab order: the list, then the panel's controls.
    HWND order[] = {form->C_s, form->C_l, form->E_s, form->E_l, form->C_c,
                    form->C_o, form->E_c, form->C_a, form->C_v, form->C_k, form->C_p};
    // Tab moves through sibling controls in their Z order, so walking the siblings from the first
    // with GW_HWNDNEXT visits them as the Tab key would.
    HWND at = GetWindow(form->C_s, GW_HWNDFIRST);
    for (HWND expected : order) {
        EXPECT_EQ(at, expected);
        at = GetWindow(at, GW_HWNDNEXT);
    }
}

// Each option box's caption is drawn whole inside the box's pinned geometry:
// the text's width in the box's own font (with the fonts linked behind it)
// against the room beside the check mark.
void ExpectEveryCaptionFits(const TVEMTO_MAIN& form) {
    const HWND boxes[] = {form.C_s, form.C_l, form.C_c, form.C_o, form.C_a, form.C_v, form.C_k, form.C_p};
    const HDC dc = GetDC(form.Panel);
    for (HWND box : boxes) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        // The text is measured with whatever font the device context holds, so the box's own font
        // goes in first. The previous one is put back below, before the context is released.
        const HGDIOBJ old = SelectObject(dc, font);
        std::wstring text(size_t(GetWindowTextLengthW(box)) + 1, L'\0');
        text.resize(size_t(GetWindowTextW(box, text.data(), int(text.size()))));
        RECT extent{0, 0, 0, 0};
        // DT_CALCRECT draws nothing and writes the needed size into extent, so extent.right is the
        // caption's width. DT_NOPREFIX makes an ampersand count as an ordinary character.
        DrawTextW(dc, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        RECT client{};
        GetClientRect(box, &client);
        // The check mark and the gap the button control leaves after it.
        const int room = client.right - GetSystemMetrics(SM_CXMENUCHECK) - 4;
        // Example: a box 100 pixels wide with a 15 pixel check mark leaves 100 - 15 - 4 = 81
        // pixels, so a caption of 81 fits and one of 82 fails.
        EXPECT_LE(extent.right, room) << Utf8(text) << ": caption " << extent.right << " px, room " << room << " px";
    }
    ReleaseDC(form.Panel, dc);
}

TEST_F(Win32WindowTest, EveryCaptionFitsItsBox) { ExpectEveryCaptionFits(*form); }

// A window made in English (a Windows whose UI language is not Japanese) shows
// English captions and hint, each caption whole in the same box.
TEST_F(Win32WindowTest, InEnglishEveryCaptionIsEnglishAndFitsItsBox) {
    // The window from SetUp was made before the language changed. It goes first, and the guard is
    // in place before Create() builds the captions again.
    form.reset();
    vemto::testing::LanguageGuard english(vemto::Language::English);
    Create();
    const std::pair<HWND, const char*> boxes[] = {{form->C_s, "C_s"}, {form->C_l, "C_l"}, {form->C_c, "C_c"},
                                                  {form->C_o, "C_o"}, {form->C_a, "C_a"}, {form->C_v, "C_v"},
                                                  {form->C_k, "C_k"}, {form->C_p, "C_p"}};
    for (const auto& [box, name] : boxes) {
        // A name missing from the table leaves expected empty, so the comparison fails on the
        // box's real caption instead of passing unnoticed.
        std::string expected;
        for (const auto& [n, caption] : vemto::testing::kExpectedEnglishCaptions) {
            if (std::string(n) == name) expected = caption;
        }
        EXPECT_EQ(Text(box), expected) << name;
    }
    EXPECT_EQ(Items(form->LIST), std::vector<std::string>{vemto::testing::kExpectedEnglishHint});
    ExpectEveryCaptionFits(*form);
}

// The same drop in either language: other lines, the same files, byte for byte.
TEST_F(Win32WindowTest, ADropWritesTheSameFilesInEitherLanguage) {
    // One entry per language in each list: index 0 is the Japanese run, index 1 the English one.
    std::vector<std::vector<std::string>> names;
    std::vector<std::vector<std::vector<uint8_t>>> contents;
    std::vector<std::string> loopLines;
    for (const vemto::Language language : {vemto::Language::Japanese, vemto::Language::English}) {
        form.reset();
        vemto::testing::LanguageGuard guard(language);
        Create();
        TempDir dir;
        WriteBytes(dir / "song.s98", vemto::testing::TwoPassSong());
        WriteBytes(dir / "other.s98", vemto::testing::TwoPassSong());
        // The first drop runs in the automatic mode with C_o ticked. The second click on C_a
        // unticks it, so the other file goes through the ordinary search with a start of 15, and
        // both modes are compared.
        SendMessageW(form->C_a, BM_CLICK, 0, 0);
        SendMessageW(form->C_o, BM_CLICK, 0, 0);
        Drop({Wide(dir / "song.s98")});
        SendMessageW(form->C_a, BM_CLICK, 0, 0);
        SetWindowTextW(form->E_s, L"15");
        Drop({Wide(dir / "other.s98")});
        // Row 0 is the hint, row 1 the first file's name and row 2 its loop line. The second drop
        // adds rows below, so the index still holds after it.
        loopLines.push_back(Items(form->LIST).at(2));
        names.push_back(dir.Names());
        contents.emplace_back();
        // Names() is sorted, so the contents line up by position between the two runs. The source
        // files are among them, which also shows that a drop leaves them alike.
        for (const std::string& name : dir.Names()) contents.back().push_back(vemto::testing::ReadBytes(dir / name));
    }
    EXPECT_EQ(names[0], names[1]);
    EXPECT_EQ(contents[0], contents[1]);
    // rfind with position 0 can match at the very start alone, so a result of 0 means the line
    // begins with this text.
    EXPECT_EQ(loopLines[0].rfind("ループを発見しました。", 0), 0u) << loopLines[0];
    EXPECT_EQ(loopLines[1].rfind("Loop found: ", 0), 0u) << loopLines[1];
}

TEST_F(Win32WindowTest, ResizingKeepsThePanelAndThePictureAndGivesTheRestToTheList) {
    RECT frame{0, 0, 700, 750};
    // SetWindowPos takes the outer size, so the wanted client area of 700 by 750 is first widened
    // by the frame and title bar. The rectangle's left and top turn negative, hence the
    // differences below.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(form->Handle(), GWL_STYLE)), FALSE, 0);
    SetWindowPos(form->Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    const RECT panel = PlaceInParent(form->Panel);
    const RECT list = PlaceInParent(form->LIST);
    EXPECT_EQ(panel.right, 700);
    EXPECT_EQ(panel.bottom, 113);
    EXPECT_EQ(list.top, 113);
    EXPECT_EQ(list.right, 700);
    // The panel keeps its 113 pixels and the picture its 250, so the list ends at 750 - 250 = 500.
    EXPECT_EQ(list.bottom, 500);
    const RECT picture = PlaceInParent(form->PICTURE->Handle());
    EXPECT_EQ(picture.top, 500);
    EXPECT_EQ(picture.right, 700);
    EXPECT_EQ(picture.bottom, 750);
    EXPECT_EQ(form->PICTURE->Drawing().width, 700);  // the picture follows the window
}

TEST_F(Win32WindowTest, SeveralFilesInOneDrop) {
    TempDir dir;
    WriteBytes(dir / "b.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    SetWindowTextW(form->E_s, L"9");
    // BM_SETCHECK changes the tick without telling the parent, while BM_CLICK acts as a click and
    // sends BN_CLICKED. Tests that rely on the form's reaction, such as greying controls, have to
    // use BM_CLICK.
    SendMessageW(form->C_l, BM_SETCHECK, BST_CHECKED, 0);
    SetWindowTextW(form->E_l, L"2");
    Drop({Wide(dir / "b.s98"), Wide(dir / "a.s98")});
    const auto items = Items(form->LIST);
    // The hint, then for each file its name, three candidate lines and a result: 1 + 2 * 5 = 11.
    // b.s98 comes first because files are handled in drop order, not sorted.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[1], "b.s98");
    EXPECT_EQ(items[2], "ループ候補位置を発見しました。b.s98.0000.s98ファイルとして出力します");
    EXPECT_EQ(items[5], "-> 3個所のループポイント候補が見つかりました");
    EXPECT_EQ(items[6], "a.s98");
    EXPECT_EQ(items[10], "-> 3個所のループポイント候補が見つかりました");
    EXPECT_TRUE(std::filesystem::exists(dir / "a.s98.0002.s98"));
    EXPECT_EQ(SendMessageW(form->LIST, LB_GETCURSEL, 0, 0), LB_ERR);  // nothing selected
    EXPECT_EQ(SendMessageW(form->LIST, LB_GETTOPINDEX, 0, 0), 0);     // not scrolled
    EXPECT_TRUE(refusals.empty());
}

// The times of the moment lines the picture panel shows (loop start, cut ...).
std::vector<int64_t> ShownMoments(const TVEMTO_MAIN& form) {
    std::vector<int64_t> moments;
    for (const vemto::DrawnLine& line : form.PICTURE->Drawing().lines) {
        if (line.role == vemto::PieceRole::Moment) moments.push_back(line.ms);
    }
    return moments;
}

// After a drop the panel shows the picture of its last file; selecting a line
// of an earlier file, any of its lines, shows that file's picture.
TEST_F(Win32WindowTest, ThePictureIsTheLastFilesOrTheSelectedLinesFiles) {
    TempDir dir;
    WriteBytes(dir / "song.s98", vemto::testing::TwoPassSong());
    WriteBytes(dir / "flat.s98", S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    SendMessageW(form->C_a, BM_SETCHECK, BST_CHECKED, 0);
    const std::vector<int64_t> none;
    Drop({Wide(dir / "song.s98"), Wide(dir / "flat.s98")});
    // hint | song.s98, loop found, result | flat.s98, reason, result
    ASSERT_EQ(Items(form->LIST).size(), 7u);
    EXPECT_EQ(ShownMoments(*form), none);  // flat.s98 repeats nothing: no moment to mark
    // Times in milliseconds of the two moment lines expected for song.s98.
    const std::vector<int64_t> loop{2287, 14324};
    struct Case {
        int row;
        std::vector<int64_t> moments;
    };
    // The rows jump between the two files, so the picture must change again and again. Row 0 is
    // the hint, which belongs to no file; chosen right after row 1, it is still expected to show
    // the loop picture.
    const Case cases[] = {{2, loop}, {5, none}, {1, loop}, {0, loop}, {6, none}, {3, loop}};
    for (const Case& c : cases) {
        // As a click does: the selection moves, and the list tells its parent.
        SendMessageW(form->LIST, LB_SETCURSEL, WPARAM(c.row), 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE of its own, so the test delivers it. The control id
        // in the low word is 0 and the list is named by its handle in lParam.
        SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), reinterpret_cast<LPARAM>(form->LIST));
        EXPECT_EQ(ShownMoments(*form), c.moments) << "row " << c.row;
    }
}

TEST_F(Win32WindowTest, NoTickedBoxShowsTheRefusalOnceAndTouchesNothing) {
    TempDir dir;
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    // C_s is ticked in a new form, so unticking it leaves no option chosen. Two paths are dropped
    // below, yet one refusal is expected: it belongs to the drop, not to each file.
    SendMessageW(form->C_s, BM_SETCHECK, BST_UNCHECKED, 0);
    Drop({Wide(dir / "a.s98"), Wide(dir / "b.s98")});
    EXPECT_EQ(refusals, std::vector<std::string>{"オプションは最低一つ以上選択してください / エラー / owned"});
    EXPECT_EQ(Items(form->LIST).size(), 1u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
}

TEST_F(Win32WindowTest, PathsLongerThanMaxPathAreFetchedWhole) {
    SendMessageW(form->C_o, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(form->C_s, BM_SETCHECK, BST_CHECKED, 0);
    SetWindowTextW(form->E_s, L"5");
    const std::wstring name(120, L'n');
    // The path has 3 + 200 + 1 + 120 + 4 = 328 characters, beyond MAX_PATH (260). Cut to 259 it
    // would keep 55 of the 120 letters of the name, so the full name in the list proves that
    // nothing was lost. The file need not exist: the failure line carries the name as well.
    const std::wstring path = L"C:\\" + std::wstring(200, L'd') + L"\\" + name + L".s98";
    Drop({path});
    const auto items = Items(form->LIST);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1], Utf8(name) + ".s98");
    EXPECT_EQ(items[2], "-> ファイルが開けませんでした:" + Utf8(name) + ".s98");
}

TEST_F(Win32WindowTest, AnExceptionEscapingAHandlerIsShownAndTheDropReleased) {
    std::vector<std::string> shown;
    // The callback holds a reference to the local vector, so it has to be taken out again before
    // the test returns.
    SetExceptionDisplay([&](const std::wstring& message) { shown.push_back(Utf8(message)); });
    SendMessageW(form->C_s, BM_SETCHECK, BST_UNCHECKED, 0);
    // With no option ticked the drop reaches the refusal box, which makes it a simple place to
    // throw from inside a handler.
    form->refusalBox = [](HWND, const std::wstring&, const std::wstring&) { throw std::runtime_error("box failed"); };
    Drop({L"C:\\a.s98"});
    // A thrown int is no std::exception and carries no message, so the display is expected to
    // receive an empty text.
    form->refusalBox = [](HWND, const std::wstring&, const std::wstring&) { throw 7; };
    Drop({L"C:\\a.s98"});
    SetExceptionDisplay(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"box failed", ""}));
    // The window goes on: a later drop is handled.
    SendMessageW(form->C_o, BM_SETCHECK, BST_CHECKED, 0);
    // The throwing refusal box is still installed. With C_o ticked the drop is no longer refused,
    // so it does not reach that box.
    Drop({L"C:\\b.s98"});
    EXPECT_EQ(Items(form->LIST).back(), "-> 0");
}

// With C_a ticked a drop writes what `vemto -a -o` writes, whatever the
// ordinary search's fields hold; the list scrolls sideways to its widest line.
TEST_F(Win32WindowTest, TheAutomaticModeWritesWhatTheCommandWrites) {
    TempDir dir;
    WriteBytes(dir / "song.s98", vemto::testing::TwoPassSong());
    std::ostringstream out, err;
    const std::vector<std::string> args = {"-a", "-o", vemto::ToUtf8(vemto::testing::U16(dir / "song.s98"))};
    ASSERT_EQ(vemto::RunVemto(args, out, err), 0);
    const auto loopFile = vemto::testing::ReadBytes(dir / "song.s98.loop.s98");
    const auto log = vemto::testing::ReadBytes(dir / "song.s98.log");
    // ReadBytes gives an empty vector for a file that is not there. Without this check two missing
    // loop files would compare equal further down.
    ASSERT_FALSE(loopFile.empty());
    // The command's output is removed so that the files read after the drop must have been written
    // by the drop.
    std::filesystem::remove(dir / "song.s98.loop.s98");
    std::filesystem::remove(dir / "song.s98.log");

    SetWindowTextW(form->E_s, L"0");  // would be refused by the ordinary search
    SendMessageW(form->C_a, BM_CLICK, 0, 0);
    SendMessageW(form->C_o, BM_CLICK, 0, 0);
    Drop({Wide(dir / "song.s98")});
    const auto items = Items(form->LIST);
    std::string lines;
    // Starts at 1 to skip the hint. Joined with line feeds, the rows must equal the command's
    // standard output exactly.
    for (size_t i = 1; i < items.size(); ++i) lines += items[i] + "\n";
    EXPECT_EQ(lines, out.str());
    EXPECT_EQ(vemto::testing::ReadBytes(dir / "song.s98.loop.s98"), loopFile);
    EXPECT_EQ(vemto::testing::ReadBytes(dir / "song.s98.log"), log);

    // The loop line is wider than the list: the horizontal extent reaches its end.
    const HDC dc = GetDC(form->LIST);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(form->LIST, WM_GETFONT, 0, 0)));
    // Row 2 is the loop line. It is measured in the list's own font, so the width compares
    // directly with the list's scroll extent.
    std::wstring line(size_t(SendMessageW(form->LIST, LB_GETTEXTLEN, 2, 0)) + 1, L'\0');
    line.resize(size_t(SendMessageW(form->LIST, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(line.data()))));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, line.c_str(), int(line.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(form->LIST, dc);
    RECT client{};
    GetClientRect(form->LIST, &client);
    // Guards the check below: if the line fitted into the list, the horizontal extent would prove
    // nothing.
    ASSERT_GT(extent.right, client.right);
    EXPECT_GE(SendMessageW(form->LIST, LB_GETHORIZONTALEXTENT, 0, 0), extent.right);
    EXPECT_TRUE(GetWindowLongW(form->LIST, GWL_STYLE) & WS_HSCROLL);
}

TEST_F(Win32WindowTest, TickingTheAutomaticModeGreysTheSearchControlsAndUntickingKeepsThem) {
    SendMessageW(form->C_l, BM_SETCHECK, BST_CHECKED, 0);
    SetWindowTextW(form->E_s, L"42");
    SendMessageW(form->C_a, BM_CLICK, 0, 0);
    ASSERT_TRUE(Ticked(form->C_a));
    for (HWND control : {form->C_s, form->C_l, form->C_c, form->C_v, form->E_s, form->E_l, form->E_c}) {
        EXPECT_FALSE(IsWindowEnabled(control));
    }
    EXPECT_TRUE(IsWindowEnabled(form->C_a));
    // C_o stays usable because the automatic mode honours it too.
    EXPECT_TRUE(IsWindowEnabled(form->C_o));
    SendMessageW(form->C_a, BM_CLICK, 0, 0);
    for (HWND control : {form->C_s, form->C_l, form->C_c, form->C_v, form->E_s, form->E_l, form->E_c}) {
        EXPECT_TRUE(IsWindowEnabled(control));
    }
    // Greying must not clear anything: the tick and the text set before the automatic mode have to
    // be there afterwards.
    EXPECT_TRUE(Ticked(form->C_l));
    EXPECT_EQ(Text(form->E_s), "42");
}

// With C_k ticked a drop checks each file's loop and writes nothing.
TEST_F(Win32WindowTest, WithTheCheckTickedADropChecksTheFilesLoop) {
    TempDir dir;
    // RepeatingSong leaves the loop offset field at 0, which means no loop, so the check is
    // expected to report a file that does not loop.
    WriteBytes(dir / "a.s98", RepeatingSong(S98Builder::Version1()).Bytes());
    SendMessageW(form->C_k, BM_CLICK, 0, 0);
    Drop({Wide(dir / "a.s98")});
    EXPECT_EQ(Items(form->LIST), (std::vector<std::string>{vemto::testing::kExpectedHint, "a.s98", "-> ループしないファイルです"}));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.s98"});
    EXPECT_TRUE(refusals.empty());
}

// With C_p ticked a drop splits the log into its songs, a file a song.
TEST_F(Win32WindowTest, WithTheSplitTickedADropSplitsTheLogIntoItsSongs) {
    TempDir dir;
    WriteBytes(dir / "two.s98", vemto::testing::TwoSongLog());
    SendMessageW(form->C_p, BM_CLICK, 0, 0);
    Drop({Wide(dir / "two.s98")});
    const std::vector<std::string> items = Items(form->LIST);
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[1], "two.s98");
    EXPECT_EQ(items[2], "-> 2曲に分けました");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"two.s98", "two.s98.01.s98", "two.s98.02.s98"}));
    EXPECT_TRUE(refusals.empty());
}

// C_p greys what C_k greys; the three mode boxes untick one another, and the
// panel follows the box ticked last.
TEST_F(Win32WindowTest, TheSplitGreysTheSearchControlsAndExcludesTheOtherModes) {
    const HWND search[] = {form->C_s, form->C_l, form->C_c, form->C_o, form->C_v, form->E_s, form->E_l, form->E_c};
    const HWND modes[] = {form->C_a, form->C_k, form->C_p};
    SendMessageW(form->C_p, BM_CLICK, 0, 0);
    ASSERT_TRUE(Ticked(form->C_p));
    for (HWND control : search) EXPECT_FALSE(IsWindowEnabled(control));
    for (HWND mode : modes) EXPECT_TRUE(IsWindowEnabled(mode));
    for (size_t t = 0; t < std::size(modes); ++t) {
        // The clicks go C_a, C_k, C_p, starting with C_p ticked. The box clicked is unticked each
        // time, so the click ticks it and must untick the one before it.
        SendMessageW(modes[t], BM_CLICK, 0, 0);
        for (size_t m = 0; m < std::size(modes); ++m) EXPECT_EQ(Ticked(modes[m]), m == t) << t << " " << m;
        // C_o is enabled in the automatic mode and greyed in the other two. BOOL is compared with
        // FALSE because it may be any nonzero value.
        EXPECT_EQ(IsWindowEnabled(form->C_o) != FALSE, modes[t] == form->C_a) << t;
    }
    SendMessageW(form->C_p, BM_CLICK, 0, 0);  // the last ticked: unticked, the ordinary search again
    for (HWND control : search) EXPECT_TRUE(IsWindowEnabled(control));
}

// C_k greys what C_a greys and C_o too; ticking either mode box unticks the
// other, and the panel follows the box ticked last.
TEST_F(Win32WindowTest, TheCheckGreysTheSearchControlsAndExcludesTheAutomaticMode) {
    SendMessageW(form->C_k, BM_CLICK, 0, 0);
    ASSERT_TRUE(Ticked(form->C_k));
    for (HWND control : {form->C_s, form->C_l, form->C_c, form->C_o, form->C_v, form->E_s, form->E_l, form->E_c}) {
        EXPECT_FALSE(IsWindowEnabled(control));
    }
    EXPECT_TRUE(IsWindowEnabled(form->C_a));
    SendMessageW(form->C_a, BM_CLICK, 0, 0);
    EXPECT_TRUE(Ticked(form->C_a));
    EXPECT_FALSE(Ticked(form->C_k));
    EXPECT_TRUE(IsWindowEnabled(form->C_o));
    EXPECT_TRUE(IsWindowEnabled(form->C_k));
    EXPECT_FALSE(IsWindowEnabled(form->E_s));
    SendMessageW(form->C_k, BM_CLICK, 0, 0);
    EXPECT_TRUE(Ticked(form->C_k));
    EXPECT_FALSE(Ticked(form->C_a));
    EXPECT_FALSE(IsWindowEnabled(form->C_o));
    // C_k is ticked at this point, so this click unticks it. With no mode left the ordinary search
    // is back and every control is usable.
    SendMessageW(form->C_k, BM_CLICK, 0, 0);
    for (HWND control : {form->C_s, form->C_l, form->C_c, form->C_o, form->C_v, form->E_s, form->E_l, form->E_c,
                         form->C_a, form->C_k}) {
        EXPECT_TRUE(IsWindowEnabled(control));
    }
}

TEST_F(Win32WindowTest, RatedCandidatesAddLinesButNotBytes) {
    // Two folders with the same file name, so the second run cannot overwrite or be influenced by
    // the output of the first.
    TempDir plain, rated;
    for (const TempDir* dir : {&plain, &rated}) {
        WriteBytes(*dir / "song.s98", RepeatingSong(S98Builder::Version1(), 16).Bytes());
    }
    SetWindowTextW(form->E_s, L"9");
    SendMessageW(form->C_l, BM_SETCHECK, BST_CHECKED, 0);
    SetWindowTextW(form->E_l, L"2");
    Drop({Wide(plain / "song.s98")});
    const size_t plainLines = Items(form->LIST).size();
    SendMessageW(form->C_v, BM_CLICK, 0, 0);
    Drop({Wide(rated / "song.s98")});
    const auto items = Items(form->LIST);
    // The second drop repeats the first one's lines except the hint, which the list holds once
    // (plainLines - 1), and adds four.
    EXPECT_EQ(items.size() - plainLines, plainLines - 1 + 4);  // three ratings and the best
    // Row plainLines is the file's name, the next its first candidate line, and this one that
    // candidate's rating. The candidate lies at 0 s and the search started at 9 s, so the loop is
    // 9 s long.
    EXPECT_EQ(items[plainLines + 2], "ループ開始0:00.000、ループ長0:09.000、一致6.000秒");
    // Must hold before the loop below, which takes the names from the first folder and reads them
    // in both.
    ASSERT_EQ(plain.Names(), rated.Names());
    for (const std::string& name : plain.Names()) {
        EXPECT_EQ(vemto::testing::ReadBytes(plain / name), vemto::testing::ReadBytes(rated / name)) << name;
    }
}

TEST_F(Win32WindowTest, ThePanelIsSavedOnCloseAndRestoredAtTheNextStart) {
    SendMessageW(form->C_s, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(form->C_o, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(form->C_a, BM_CLICK, 0, 0);
    // C_v and the search fields are greyed by now, but a disabled control still accepts these
    // messages. What it holds must be saved all the same.
    SendMessageW(form->C_v, BM_SETCHECK, BST_CHECKED, 0);
    SetWindowTextW(form->E_s, L"\xFF11\xFF12");  // full-width digits, as typed with a Japanese IME
    SetWindowTextW(form->E_c, L"7");
    Close();
    Create();
    EXPECT_FALSE(Ticked(form->C_s));
    EXPECT_FALSE(Ticked(form->C_l));
    EXPECT_TRUE(Ticked(form->C_o));
    EXPECT_TRUE(Ticked(form->C_a));
    EXPECT_TRUE(Ticked(form->C_v));
    EXPECT_EQ(Text(form->E_s), "１２");
    // E_l was not touched, so this is the form's default coming back from the file.
    EXPECT_EQ(Text(form->E_l), "1");
    EXPECT_EQ(Text(form->E_c), "7");
    EXPECT_FALSE(IsWindowEnabled(form->E_s));  // restored in the automatic mode
    EXPECT_FALSE(Ticked(form->C_k));
    // The check, saved and restored the same way, greys C_o as well.
    SendMessageW(form->C_k, BM_CLICK, 0, 0);
    Close();
    Create();
    EXPECT_TRUE(Ticked(form->C_k));
    EXPECT_FALSE(Ticked(form->C_a));
    EXPECT_FALSE(IsWindowEnabled(form->C_o));
    EXPECT_TRUE(IsWindowEnabled(form->C_a));
    EXPECT_FALSE(Ticked(form->C_p));
    // The split the same way.
    SendMessageW(form->C_p, BM_CLICK, 0, 0);
    Close();
    Create();
    EXPECT_TRUE(Ticked(form->C_p));
    EXPECT_FALSE(Ticked(form->C_k));
    EXPECT_FALSE(IsWindowEnabled(form->E_s));
    EXPECT_FALSE(IsWindowEnabled(form->C_o));
}

TEST_F(Win32WindowTest, ABrokenOrUnwritableSettingsFileGivesTheFormsDefaults) {
    std::filesystem::create_directories(settingsDir / "vemto");
    {
        // The inner block closes the stream, so the text is on disk before Create() reads it.
        std::ofstream bad(settingsDir / "vemto" / "vemto_gui.ini", std::ios::binary);
        // One line of each kind: text outside a section, a tick that is neither 0 nor 1, a good
        // value, an overlong number and a key without an equals sign. Bad lines fall back to the
        // defaults while C_o=1 still counts, so one broken line does not discard the rest.
        bad << "garbage\n[form]\nC_s=maybe\nC_o=1\nE_s=" << std::string(500, '9') << "\nE_c\n";
    }
    Create();
    EXPECT_TRUE(Ticked(form->C_s));
    EXPECT_TRUE(Ticked(form->C_o));
    EXPECT_EQ(Text(form->E_s), "0");
    // A settings file whose folder is a file: nothing can be saved, nothing else is lost.
    form = std::make_unique<TVEMTO_MAIN>(GetModuleHandleW(nullptr), L"vemto_GUI v0.05",
                                         Wide(settingsDir / "vemto" / "vemto_gui.ini" / "x.ini"));
    EXPECT_TRUE(Ticked(form->C_s));
    SendMessageW(form->C_l, BM_SETCHECK, BST_CHECKED, 0);
    // Closing tries to save below a path that is a file, which cannot work. The failure must not
    // keep the window open.
    Close();
    EXPECT_FALSE(std::filesystem::exists(settingsDir / "vemto" / "vemto_gui.ini" / "x.ini"));
    EXPECT_EQ(form->Handle(), nullptr);  // closed all the same
}

TEST(Win32WindowSettings, TheUsersFileIsUnderTheApplicationDataFolder) {
    const std::wstring file = TVEMTO_MAIN::DefaultSettingsFile();
    const std::wstring tail = L"\\vemto\\vemto_gui.ini";
    // Keeps the subtraction in the next check from wrapping below zero, and demands that a folder
    // stands before the tail.
    ASSERT_GT(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    wchar_t* appData = _wgetenv(L"APPDATA");
    // Without APPDATA in the environment there is no folder to compare with, and the check of the
    // tail has to do.
    if (appData != nullptr) {
        EXPECT_EQ(file, std::wstring(appData) + tail);
    }
}

}  // namespace
