#pragma once
// The engine's user-visible texts and the formats built from them.

#include <cstdint>
#include <string>
#include <string_view>

namespace vemto::texts {

inline constexpr std::u16string_view kZero = u"0";
inline constexpr std::u16string_view kCannotOpen = u"ファイルが開けませんでした:";  // + file-name part
inline constexpr std::u16string_view kOutOfMemory = u"メモリが確保できませんでした";
inline constexpr std::u16string_view kNotS98 = u"s98ファイルではありません";
inline constexpr std::u16string_view kWrongDevice = u"OPNA/OPN/PSGのS98ファイルを指定してください";
inline constexpr std::u16string_view kUnsupportedVersion = u"未対応のバージョンです";
inline constexpr std::u16string_view kBadSearchTime = u"ループポイント検索時間設定が正しくありません";
inline constexpr std::u16string_view kNoCandidate = u"ループポイント候補が見つかりませんでした";
inline constexpr std::u16string_view kCandidatesFound = u"個所のループポイント候補が見つかりました";  // N + this

inline constexpr std::u16string_view kUnknownCommand = u"謎のコマンド";  // + two lowercase hex digits
inline constexpr std::u16string_view kMoreUnknownCommandsHead = u"謎のコマンドが他に";  // + N + tail
inline constexpr std::u16string_view kMoreUnknownCommandsTail = u"個ありました";
inline constexpr std::u16string_view kCandidateWrittenHead = u"ループ候補位置を発見しました。";
inline constexpr std::u16string_view kCandidateWrittenTail = u"ファイルとして出力します";

// -v: after each candidate line, then once before the result line.
inline constexpr std::u16string_view kRatingLoopStart = u"ループ開始";   // + m:ss.mmm
inline constexpr std::u16string_view kRatingBody = u"、ループ長";        // + m:ss.mmm
inline constexpr std::u16string_view kRatingMatch = u"、一致";           // + s.mmm + kSeconds
inline constexpr std::u16string_view kSeconds = u"秒";
inline constexpr std::u16string_view kBestCandidate = u"最も長く一致する候補:";  // + file-name part

// The automatic mode.
inline constexpr std::u16string_view kLoopFoundHead = u"ループを発見しました。開始";  // + m:ss.mmm
inline constexpr std::u16string_view kLoopFoundEnd = u"、終了";                      // + m:ss.mmm
inline constexpr std::u16string_view kLoopFoundBody = u"、ループ長";                  // + m:ss.mmm
inline constexpr std::u16string_view kLoopFoundFile = u"。";  // + file-name part + kCandidateWrittenTail
inline constexpr std::u16string_view kLoopWritten = u"ループ付きのファイルを出力しました";
inline constexpr std::u16string_view kNoLoop = u"ループが見つかりませんでした";
inline constexpr std::u16string_view kCannotWrite = u"ファイルを出力できませんでした:";  // + file-name part
inline constexpr std::u16string_view kCheckFailed = u"出力したファイルの検査に通らなかったため出力しませんでした:";  // + file-name part

// Why a log has no loop: one line before the result.
inline constexpr std::u16string_view kEndsInSilenceHead = u"曲は";  // + m:ss.mmm + tail
inline constexpr std::u16string_view kEndsInSilenceTail = u"で終わり、ログの最後は無音です";
inline constexpr std::u16string_view kNoRepetition = u"1秒以上の長さで繰り返す部分がありません";
// m:ss.mmm + this
inline constexpr std::u16string_view kPassIncomplete = u"から繰り返していますが、1周する前にログが終わっています(もっと長く録音してください)";
inline constexpr std::u16string_view kBreaksFrom = u"からの繰り返しが";  // m:ss.mmm + this + m:ss.mmm + tail
inline constexpr std::u16string_view kBreaksAt = u"で途切れ、別の書き込みが続いています";

// VGM and VGZ input of the automatic mode.
inline constexpr std::u16string_view kNotVgm = u"vgmファイルではありません";
inline constexpr std::u16string_view kInflatedTooLarge = u"展開後のデータが大きすぎます";
inline constexpr std::u16string_view kBrokenGzip = u"圧縮データが壊れています";

}  // namespace vemto::texts
