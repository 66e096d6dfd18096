#pragma once
// Every message a person reads, in one list: its name in the code and its id
// in the catalogs (language.h), the Japanese text vemto shows, with %1, %2 ...
// where a value goes. The enum Message, the table of ids and the catalog test
// are all made from this list, so a message the code names is in the list, and
// the test finds every one of them in po/en.po.

#include <array>
#include <cstddef>
#include <string_view>

namespace vemto {

// X(Name, u"Japanese text"): a comment after an entry says what its values are.
#define VEMTO_MESSAGES(X)                                                                                       \
    /* Results of the ordinary search and of every file. */                                                    \
    X(CannotOpen, u"ファイルが開けませんでした:%1")  /* file-name part */                                 \
    X(OutOfMemory, u"メモリが確保できませんでした")                                                       \
    X(NotS98, u"s98ファイルではありません")                                                               \
    X(WrongDevice, u"OPNA/OPN/PSGのS98ファイルを指定してください")                                        \
    X(UnsupportedVersion, u"未対応のバージョンです")                                                      \
    X(BadSearchTime, u"ループポイント検索時間設定が正しくありません")                                     \
    X(NoCandidate, u"ループポイント候補が見つかりませんでした")                                           \
    X(CandidatesFound, u"%1個所のループポイント候補が見つかりました")  /* count */                        \
    X(UnknownCommand, u"謎のコマンド%1")  /* two lowercase hex digits */                                   \
    X(MoreUnknownCommands, u"謎のコマンドが他に%1個ありました")  /* count */                               \
    X(CandidateWritten, u"ループ候補位置を発見しました。%1ファイルとして出力します")  /* file-name part */ \
    /* -v: loop start m:ss.mmm, body m:ss.mmm, match s.mmm; then the best (file-name part). */             \
    X(Rating, u"ループ開始%1、ループ長%2、一致%3秒")                                                        \
    X(BestCandidate, u"最も長く一致する候補:%1")                                                          \
    /* The automatic mode: start, end, body (m:ss.mmm), file-name part. */                                 \
    X(LoopFound, u"ループを発見しました。開始%1、終了%2、ループ長%3。%4ファイルとして出力します")       \
    X(LoopWritten, u"ループ付きのファイルを出力しました")                                                 \
    X(NoLoop, u"ループが見つかりませんでした")                                                            \
    X(CannotWrite, u"ファイルを出力できませんでした:%1")  /* file-name part */                            \
    X(CheckFailed, u"出力したファイルの検査に通らなかったため出力しませんでした:%1")                     \
    /* Why a log has no loop (times m:ss.mmm). */                                                           \
    X(EndsInSilence, u"曲は%1で終わり、ログの最後は無音です")                                             \
    X(NoRepetition, u"1秒以上の長さで繰り返す部分がありません")                                           \
    X(PassIncomplete, u"%1から繰り返していますが、1周する前にログが終わっています(もっと長く録音してください)") \
    X(Breaks, u"%1からの繰り返しが%2で途切れ、別の書き込みが続いています")                                \
    /* Why the automatic mode answered as it did (-v, the picture). */ \
    X(WhyByBytes, u"書き込みのバイト列") \
    X(WhyByNotes, u"鳴っている音") \
    X(WhyChoice, u"選択:%1")  /* rule sentence */ \
    X(WhyLoopRule, u"%1で比べて採用:%2")  /* comparison, rule sentence */ \
    X(WhyNoLoopRule, u"%1で比べた最良の候補を退けました:%2")  /* comparison, rule sentence */ \
    X(WhyNothingToRefuse, u"%1で比べて:%2")  /* comparison, rule sentence */ \
    X(WhyMoved, u"%1(開始%2→%3、終了%4→%5)")  /* rule sentence, times m:ss.mmm */ \
    X(WhyRefused, u"退けた候補:%1から、ループ長%2、%3で比較:%4")  /* times m:ss.mmm, comparison, rule sentence */ \
    /* Each rule of the loop, as those lines name it. */ \
    X(RuleSongEnded, u"曲が終わり、ログの最後は無音です") \
    X(RuleBodyTooShort, u"ループ長が1秒に足りません") \
    X(RuleWholePassesThenSilence, u"何周か演奏したあと休符ではない無音が続き、曲が終わっています") \
    X(RuleFellStill, u"4秒以上書き込みがなく、フェードでも休符でもないので曲は終わりです") \
    X(RuleWholeBodyThenEnd, u"1周以上繰り返したあと、ログが終わるかフェードアウトか停止しています") \
    X(RuleOtherMusicThenSilence, u"1周以上繰り返したあと別の音楽が続き、無音になっています") \
    X(RuleOtherMusicTooLong, u"1周以上繰り返したあと、20秒を超えて別の音楽が続いています") \
    X(RuleWholeBody, u"1周以上繰り返しています") \
    X(RuleBreaksWithinThePass, u"1周する前に別の音楽が始まっています") \
    X(RuleStopsIntoSilence, u"1周する前に音楽が止まり、無音が続いています") \
    X(RuleStopsWithTheLog, u"1周する前に音楽が止まり、ログも終わっています") \
    X(RuleSilenceWithinThePass, u"1周する前に休符ではない無音でログが終わっています") \
    X(RuleStillWithinThePass, u"1周する前に音楽とともにログが止まっています") \
    X(RulePassTooShort, u"繰り返した部分が1周の3/4に届きません") \
    X(RuleStillAfterThePass, u"最後の書き込みのあとの静止が休符より長く、曲が終わっています") \
    X(RulePassCovered, u"1周の3/4以上を繰り返し、ログが終わるかフェードアウトしています") \
    X(RuleEndedEveryPass, u"何周か演奏して無音になった曲の繰り返しはループではありません") \
    X(RuleWithinLongerRepetition, u"ループではない、より長い繰り返しの中のフレーズです") \
    X(RuleBytesFirst, u"書き込みのバイト列が一致するところ(リッパーのつなぎ目)を採りました") \
    X(RulePartialPassNotHeardAlike, u"1周に満たない繰り返しで、書き込みは同じでも鳴っている音が違います") \
    X(RuleByteLoopAfterTheMusic, u"バイト列のループは音が鳴り終わったあとに始まります") \
    X(RuleNotesRepeatEarlier, u"音は1秒以上早くから繰り返しているので、開始を前に移しました") \
    X(RulePlayedThrough, u"無音になるまで各周がバイト列で一致しており、曲は終わっています") \
    X(RuleNotesWhereBytesFindNone, u"バイト列ではループが見つからないので、鳴っている音で探しました") \
    X(RuleSeamOnCorrespondingWrites, u"つなぎ目を同じ瞬間の書き込みに合わせました") \
    X(RuleSeamOnSteadyTiming, u"ロガーの時刻がずれた瞬間を越えて、開始を周回どおりの間隔の書き込みに移しました") \
    /* The check of looping files: the verdict, then a line a finding. */ \
    X(CheckLoopRight, u"ループは正しい位置にあります") \
    X(CheckLoopWrong, u"ループが正しくありません") \
    X(CheckNoLoopPoint, u"ループしないファイルです") \
    X(LoopOffsetOutside, u"ループオフセット%1がデータの外を指しています")  /* offset 0x… */ \
    X(LoopOffsetInsideCommand, u"ループオフセット%1がコマンドの途中を指しています")  /* offset 0x… */ \
    X(LoopOffsetAtEnd, u"ループオフセット%1が終了コマンド以降を指しています")  /* offset 0x… */ \
    X(LoopSamplesZero, u"ループサンプル数が0です(正しくは%1)")  /* samples */ \
    X(LoopSamplesDisagree, u"ループサンプル数%1が実際の%2と違います")  /* samples, samples */ \
    X(TotalSamplesDisagree, u"総サンプル数%1が実際の%2と違います")  /* samples, samples */ \
    X(StartsLate, u"ループ開始が%1遅すぎます。%2から同じループになります")  /* seconds s.mmm, time m:ss.mmm */ \
    X(WholePasses, u"ループが%1周分あります(1周は%2)")  /* count, body m:ss.mmm */ \
    X(SeamChannel, u"つなぎ目のあと%1の%2が1周目と違います(ループ開始から%3〜%4)")  /* channel, aspects, s.mmm */ \
    X(SeamKeyed, u"キーオン") \
    X(SeamPitch, u"音程") \
    X(SeamInstrument, u"音色") \
    X(SeamLoudness, u"音量") \
    X(RightLoop, u"正しいループ:開始%1、終了%2")  /* times m:ss.mmm */ \
    X(FixWritten, u"正しいループで%1ファイルとして出力しました")  /* file-name part */ \
    X(CheckBox, u"--check : ループ検査") \
    /* The split of a log of many songs: the result, then a line a song. */ \
    X(SplitDone, u"%1曲に分けました")  /* count */ \
    X(SplitFailed, u"書き出せなかった曲があります") \
    X(NoSongs, u"曲が見つかりませんでした") \
    /* number, start m:ss.mmm, length m:ss.mmm, loop start and body m:ss.mmm, file-name part */ \
    X(SplitSongLoops, u"曲%1:開始%2、長さ%3、ループ開始%4、ループ長%5。%6ファイルとして出力します") \
    X(SplitSongOnce, u"曲%1:開始%2、長さ%3、ループなし。%4ファイルとして出力します")  /* as above */ \
    X(SplitLeftOut, u"%1〜%2の短い音は曲ではないので除きました")  /* times m:ss.mmm */ \
    X(SplitBox, u"--split : 曲ごとに分割") \
    /* VGM and VGZ input of the automatic mode. */                                                         \
    X(NotVgm, u"vgmファイルではありません")                                                               \
    X(InflatedTooLarge, u"展開後のデータが大きすぎます")                                                  \
    X(BrokenGzip, u"圧縮データが壊れています")                                                            \
    X(TooLong, u"ログの時間が長すぎて扱えません") \
    /* The window. */                                                                                       \
    X(StartBox, u"-sxx : xx秒の位置からループの検索を開始します。必ず指定してください")                  \
    X(LengthBox, u"-lxx : 開始位置からxx秒の間をループ検索データとします(default:1秒)")                  \
    X(ChannelBox, u"-cxx : 特定のチャンネルデータのみでループ位置を検索します")                          \
    X(LogBox, u"-o : ループ検索時のログを出力します")                                                     \
    X(AutoBox, u"-a : ループを自動で見つけて\"ファイル名.loop.s98\"で出力します")                         \
    X(RateBox, u"-v : 各候補のループ開始・ループ長・一致の長さを表示します")                              \
    X(ListHint, u"*.s98をドロップするとループを検索して\"ファイル名.xxxx.s98\"で出力します")              \
    X(NoOptionTicked, u"オプションは最低一つ以上選択してください")                                        \
    X(ErrorCaption, u"エラー")                                                                            \
    X(StartRefused, u"検索位置は必ず指定してください")                                                    \
    X(ChannelRefused, u"チャンネルの指定が間違っています: %1")  /* field text */ \
    /* The loop picture: labels and tips (times m:ss.mmm unless said otherwise). */ \
    X(PictureLoopStart, u"ループ開始 %1") \
    X(PictureCut, u"ループ終了 %1(2周目の始まり)") \
    X(PictureRepeatsFrom, u"%1から繰り返し") \
    X(PictureBreaks, u"%1で途切れる") \
    X(PictureSongEnds, u"%1で曲が終わる") \
    X(PictureLogEnds, u"%1でログが終わる") \
    X(PictureSearchStart, u"検索開始位置 %1") \
    X(PictureBody, u"1周目 %1〜%2(ループ長%3)") \
    X(PictureReplay, u"2周目 %1〜%2(1周目と同じ演奏)") \
    X(PictureRepetition, u"繰り返し部分 %1〜%2") \
    X(PictureSilence, u"無音 %1〜%2") \
    X(PictureCandidate, u"候補%1:") \
    X(PictureRefused, u"このファイルは検索できませんでした") \
    X(PictureUnreadable, u"ログとして読めないファイルです") \
    X(PictureSilent, u"このログには書き込みがありません") \
    X(PictureSeamTitle, u"つなぎ目 %1 の前後と1周前(%2前)の比較") \
    X(PictureSeamCounts, u"一致%1 相違%2") \
    X(PictureAgrees, u"一致") \
    X(PictureDiffers, u"相違") \
    X(PictureEarlierPass, u"1周前") \
    X(PictureLaterPass, u"つなぎ目") \
    X(PictureSeamChannels, u"つなぎ目のあと1周目と違うチャンネル:%1")  /* channel labels */ \
    X(PictureSong, u"曲%1")  /* a song's number */ \
    X(PictureSongSpan, u"曲%1 %2〜%3")  /* number, start and end in the log */

enum class Message {
#define VEMTO_MESSAGE_NAME(name, text) name,
    VEMTO_MESSAGES(VEMTO_MESSAGE_NAME)
#undef VEMTO_MESSAGE_NAME
};

// The message ids (the Japanese texts), in the order of Message.
inline constexpr std::array kMessageIds = {
#define VEMTO_MESSAGE_ID(name, text) std::u16string_view(text),
    VEMTO_MESSAGES(VEMTO_MESSAGE_ID)
#undef VEMTO_MESSAGE_ID
};

// The names in the code, for test failures.
inline constexpr std::array kMessageNames = {
#define VEMTO_MESSAGE_STRING(name, text) std::string_view(#name),
    VEMTO_MESSAGES(VEMTO_MESSAGE_STRING)
#undef VEMTO_MESSAGE_STRING
};

inline constexpr std::u16string_view MessageId(Message message) { return kMessageIds[size_t(message)]; }

}  // namespace vemto
