#pragma once
// The engine's user-visible texts, as message ids of the catalogs (language.h):
// each is the Japanese text vemto shows, %1, %2 ... where a value goes. Say()
// gives one in the current language with its values in place.

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/support/language.h"

namespace vemto::texts {

inline constexpr std::u16string_view kZero = u"0";
inline constexpr std::u16string_view kCannotOpen = u"ファイルが開けませんでした:%1";  // file-name part
inline constexpr std::u16string_view kOutOfMemory = u"メモリが確保できませんでした";
inline constexpr std::u16string_view kNotS98 = u"s98ファイルではありません";
inline constexpr std::u16string_view kWrongDevice = u"OPNA/OPN/PSGのS98ファイルを指定してください";
inline constexpr std::u16string_view kUnsupportedVersion = u"未対応のバージョンです";
inline constexpr std::u16string_view kBadSearchTime = u"ループポイント検索時間設定が正しくありません";
inline constexpr std::u16string_view kNoCandidate = u"ループポイント候補が見つかりませんでした";
inline constexpr std::u16string_view kCandidatesFound = u"%1個所のループポイント候補が見つかりました";  // count

inline constexpr std::u16string_view kUnknownCommand = u"謎のコマンド%1";  // two lowercase hex digits
inline constexpr std::u16string_view kMoreUnknownCommands = u"謎のコマンドが他に%1個ありました";  // count
inline constexpr std::u16string_view kCandidateWritten = u"ループ候補位置を発見しました。%1ファイルとして出力します";

// -v: after each candidate line (loop start m:ss.mmm, body m:ss.mmm, match
// s.mmm), then once before the result line (file-name part).
inline constexpr std::u16string_view kRating = u"ループ開始%1、ループ長%2、一致%3秒";
inline constexpr std::u16string_view kBestCandidate = u"最も長く一致する候補:%1";

// The automatic mode. kLoopFound: start, end, body (m:ss.mmm), file-name part.
inline constexpr std::u16string_view kLoopFound =
    u"ループを発見しました。開始%1、終了%2、ループ長%3。%4ファイルとして出力します";
inline constexpr std::u16string_view kLoopWritten = u"ループ付きのファイルを出力しました";
inline constexpr std::u16string_view kNoLoop = u"ループが見つかりませんでした";
inline constexpr std::u16string_view kCannotWrite = u"ファイルを出力できませんでした:%1";  // file-name part
inline constexpr std::u16string_view kCheckFailed = u"出力したファイルの検査に通らなかったため出力しませんでした:%1";

// Why a log has no loop: one line before the result (times m:ss.mmm).
inline constexpr std::u16string_view kEndsInSilence = u"曲は%1で終わり、ログの最後は無音です";
inline constexpr std::u16string_view kNoRepetition = u"1秒以上の長さで繰り返す部分がありません";
inline constexpr std::u16string_view kPassIncomplete =
    u"%1から繰り返していますが、1周する前にログが終わっています(もっと長く録音してください)";
inline constexpr std::u16string_view kBreaks = u"%1からの繰り返しが%2で途切れ、別の書き込みが続いています";

// VGM and VGZ input of the automatic mode.
inline constexpr std::u16string_view kNotVgm = u"vgmファイルではありません";
inline constexpr std::u16string_view kInflatedTooLarge = u"展開後のデータが大きすぎます";
inline constexpr std::u16string_view kBrokenGzip = u"圧縮データが壊れています";

// The message `id` in the current language with its values in place.
inline std::u16string Say(std::u16string_view id, std::initializer_list<std::u16string_view> values = {}) {
    return Format(Tr(id), values);
}

}  // namespace vemto::texts
