#pragma once
// The texts of the main window, as message ids of the catalogs (language.h).

#include <string_view>

namespace vemto::window_texts {

inline constexpr std::u16string_view kTitle = u"vemto_GUI v0.05";
inline constexpr std::u16string_view kStartBox = u"-sxx : xx秒の位置からループの検索を開始します。必ず指定してください";
inline constexpr std::u16string_view kLengthBox = u"-lxx : 開始位置からxx秒の間をループ検索データとします(default:1秒)";
inline constexpr std::u16string_view kChannelBox = u"-cxx : 特定のチャンネルデータのみでループ位置を検索します";
inline constexpr std::u16string_view kLogBox = u"-o : ループ検索時のログを出力します";
inline constexpr std::u16string_view kAutoBox = u"-a : ループを自動で見つけて\"ファイル名.loop.s98\"で出力します";
inline constexpr std::u16string_view kRateBox = u"-v : 各候補のループ開始・ループ長・一致の長さを表示します";
inline constexpr std::u16string_view kListHint = u"*.s98をドロップするとループを検索して\"ファイル名.xxxx.s98\"で出力します";

inline constexpr std::u16string_view kNoOptionTicked = u"オプションは最低一つ以上選択してください";
inline constexpr std::u16string_view kErrorCaption = u"エラー";
inline constexpr std::u16string_view kStartRefused = u"検索位置は必ず指定してください";
inline constexpr std::u16string_view kChannelRefused = u"チャンネルの指定が間違っています: %1";  // field text
inline constexpr std::u16string_view kResultPrefix = u"-> ";

}  // namespace vemto::window_texts
