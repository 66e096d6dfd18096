#pragma once
// What every face's main window must show, written out independently of the
// form table the faces build from: the panel's controls in tab order, with
// their places in the panel, texts and initial state.

#include <array>
#include <string>
#include <utility>

namespace vemto::testing {

struct ExpectedControl {
    const char* name;
    int left, top, width, height;
    std::string text;
    bool checked;  // check boxes; edits are never "checked"
};

inline const std::array<ExpectedControl, 11> kExpectedPanel = {{
    {"C_s", 8, 8, 361, 17, "-sxx : xx秒の位置からループの検索を開始します。必ず指定してください", true},
    {"C_l", 8, 24, 361, 17, "-lxx : 開始位置からxx秒の間をループ検索データとします(default:1秒)", false},
    {"E_s", 376, 7, 33, 21, "0", false},
    {"E_l", 376, 24, 33, 21, "1", false},
    {"C_c", 8, 40, 313, 17, "-cxx : 特定のチャンネルデータのみでループ位置を検索します", false},
    {"C_o", 8, 56, 289, 17, "-o : ループ検索時のログを出力します", false},
    {"E_c", 376, 41, 33, 21, "0", false},
    {"C_a", 8, 72, 329, 17, "-a : ループを自動で見つけて\"ファイル名.loop.s98\"で出力します", false},
    {"C_v", 8, 88, 313, 17, "-v : 各候補のループ開始・ループ長・一致の長さを表示します", false},
    {"C_k", 324, 88, 143, 17, "--check : ループ検査", false},
    {"C_p", 340, 72, 127, 17, "--split : 曲ごとに分割", false},
}};

inline const std::string kExpectedHint = "*.s98をドロップするとループを検索して\"ファイル名.xxxx.s98\"で出力します";

// The same in English: the check boxes' captions by name, and the hint.
inline const std::array<std::pair<const char*, std::string>, 8> kExpectedEnglishCaptions = {{
    {"C_s", "-sxx : start the loop search at xx seconds; always give this"},
    {"C_l", "-lxx : search the xx seconds from the start (default: 1 s)"},
    {"C_c", "-cxx : search the loop with one channel's data only"},
    {"C_o", "-o : write a log of the loop search"},
    {"C_a", "-a : find the loop by itself, write \"file.loop.s98\""},
    {"C_v", "-v : show each candidate's loop start, body and match"},
    {"C_k", "--check : check loops"},
    {"C_p", "--split : split songs"},
}};

inline const std::string kExpectedEnglishHint = "Drop *.s98 files to search their loops and write \"file.xxxx.s98\"";

}  // namespace vemto::testing
