#pragma once
// The words of the loop picture, as message ids of the catalogs (language.h).
// %1 … are times (m:ss.mmm) unless said otherwise.

#include <string_view>

namespace vemto::picture_texts {

// Labels of the moments marked across the rows.
inline constexpr std::u16string_view kLoopStart = u"ループ開始 %1";
inline constexpr std::u16string_view kCut = u"ループ終了 %1(2周目の始まり)";
inline constexpr std::u16string_view kRepeatsFrom = u"%1から繰り返し";
inline constexpr std::u16string_view kBreaks = u"%1で途切れる";
inline constexpr std::u16string_view kSongEnds = u"%1で曲が終わる";
inline constexpr std::u16string_view kLogEnds = u"%1でログが終わる";
inline constexpr std::u16string_view kSearchStart = u"検索開始位置 %1";

// Tips of the shaded stretches.
inline constexpr std::u16string_view kBody = u"1周目 %1〜%2(ループ長%3)";              // from, to, body
inline constexpr std::u16string_view kReplay = u"2周目 %1〜%2(1周目と同じ演奏)";     // from, to
inline constexpr std::u16string_view kRepetition = u"繰り返し部分 %1〜%2";           // from, to
inline constexpr std::u16string_view kSilence = u"無音 %1〜%2";                       // from, to
inline constexpr std::u16string_view kCandidate = u"候補%1:";                         // number, before the rating

// Lines about the whole picture.
inline constexpr std::u16string_view kRefused = u"このファイルは検索できませんでした";
inline constexpr std::u16string_view kUnreadable = u"ログとして読めないファイルです";
inline constexpr std::u16string_view kSilent = u"このログには書き込みがありません";

// The close-up of the seam: the seam, one body; counts of marks.
inline constexpr std::u16string_view kSeamTitle = u"つなぎ目 %1 の前後と1周前(%2前)の比較";
inline constexpr std::u16string_view kSeamCounts = u"一致%1 相違%2";
inline constexpr std::u16string_view kAgrees = u"一致";
inline constexpr std::u16string_view kDiffers = u"相違";
inline constexpr std::u16string_view kEarlierPass = u"1周前";
inline constexpr std::u16string_view kLaterPass = u"つなぎ目";

}  // namespace vemto::picture_texts
