// vemto --json: one JSON object per file, a line each, parsed back for every
// kind of outcome; every answer also goes to the schema check (json_run.h).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/json_answer.h"
#include "cli/vemto_command.h"
#include "engine/automatic/loop_rules.h"
#include "tests/support/gzip.h"
#include "tests/support/json_run.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"
#include "tests/support/vgm_from_s98.h"

namespace vemto {
namespace {

using nlohmann::json;
using testing::Answered;
using testing::JsonRun;
using testing::RepeatingSong;
using testing::S98Builder;
using testing::TempDir;
using testing::VemtoJson;
using testing::WriteBytes;

// The table first checks what an answer of any outcome must hold; after it, single answers are
// checked value by value. Both parts use the same folder, so the later runs meet output files that
// the table's runs have already written, and the names they expect are still the same.
TEST(VemtoJson, EveryOutcomeOfEitherSearchParsesBack) {
    TempDir dir;
    const std::string song = (dir / "song.s98").string();
    const std::string two = (dir / "two.s98").string();
    const std::string flat = (dir / "flat.s98").string();
    const std::string bad = (dir / "bad.s98").string();
    const std::string blocked = (dir / "blocked.s98").string();
    const std::string text = (dir / "text.s98").string();
    const std::string opm = (dir / "opm.s98").string();
    const std::string odd = (dir / "odd.s98").string();
    WriteBytes(song, RepeatingSong(S98Builder::Version3({4})).Bytes());
    WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
    WriteBytes(opm, RepeatingSong(S98Builder::Version3({5})).Bytes());
    // The byte 0x1A is no known command. It changes neither the outcome nor the exit code, and
    // shows up just as the count of 1 checked near the end of this test.
    WriteBytes(odd, S98Builder::Version1().Raw({0x1A}).Write(0, 0xA0, 1).Wait(100).End().Bytes());
    WriteBytes(two, testing::TwoPassSong());
    // The same bytes as two.s98, so the folder made on the next line is the one thing that turns
    // loop_written into cannot_write.
    WriteBytes(blocked, testing::TwoPassSong());
    std::filesystem::create_directory(blocked + ".loop.s98");  // no file can take that name
    WriteBytes(flat, S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    // The signature is right and the version digit is not, which must give unsupported_version.
    // The five letters of text.s98 fail one step earlier, at the signature, and give not_s98.
    WriteBytes(bad, {'S', '9', '8', '2'});
    struct Case {
        // The checks below read the mode from the first argument and the file from the last, so a
        // new row must keep that order, with one file to a row.
        std::vector<std::string> args;
        const char* outcome;
        const char* reason;  // its code, or "" for none
        int status;
    };
    // A search that finds nothing is still a success: no_loop carries a reason and exits with 0,
    // and -s1 answers "candidates" with none in the list. Exit code 1 is for a refused input and
    // for a result that could not be written.
    const Case cases[] = {
        {{"-s9", "-l2", song}, "candidates", "", 0},
        {{"-s1", song}, "candidates", "", 0},
        {{"-a", two}, "loop_written", "", 0},
        {{"-a", flat}, "no_loop", "no_repetition", 0},
        {{"-a", blocked}, "cannot_write", "cannot_write", 1},
        {{"-s9", bad}, "refused", "unsupported_version", 1},
        {{"-a", (dir / "none.s98").string()}, "refused", "cannot_open", 1},
        {{"-s0", song}, "refused", "start_not_given", 1},
        {{"-s9", "-c9", song}, "refused", "wrong_channel", 1},
        {{"-o", song}, "refused", "no_search_times", 1},
        {{"-s99", song}, "refused", "bad_search_time", 1},
        {{"-s9", text}, "refused", "not_s98", 1},
        {{"-a", text}, "refused", "not_s98", 1},
        {{"-s9", opm}, "refused", "wrong_device", 1},
        {{"-a", odd}, "no_loop", "no_repetition", 0},
    };
    for (const Case& c : cases) {
        const std::string what = c.args[0] + " " + c.args.back();
        const JsonRun run = VemtoJson(c.args);
        EXPECT_EQ(run.status, c.status) << what;
        // Must stop the test here, because the next line indexes the list and would read past its
        // end if the run printed nothing.
        ASSERT_EQ(run.answers.size(), 1u) << what;
        const json& answer = run.answers[0];
        EXPECT_EQ(answer["file"], c.args.back()) << what;
        EXPECT_EQ(answer["mode"], c.args[0] == "-a" ? "automatic" : "search") << what;
        EXPECT_EQ(answer["outcome"], c.outcome) << what;
        EXPECT_TRUE(answer["result"].is_string()) << what;
        EXPECT_TRUE(answer["outputs"].is_array()) << what;
        // With no reason to give, the key has to be absent, not empty. contains() is the way to
        // ask: reading a missing key of a const json with [] is undefined.
        if (*c.reason == '\0') {
            EXPECT_FALSE(answer.contains("reason")) << what;
        } else {
            EXPECT_EQ(answer["reason"]["code"], c.reason) << what;
            EXPECT_FALSE(answer["reason"]["text"].get<std::string>().empty()) << what;
        }
    }

    // The values: the loop in seconds, ticks and offsets, and the file written.
    const json loop = VemtoJson({"-a", two}).answers.at(0);
    EXPECT_EQ(loop["result"], "ループ付きのファイルを出力しました");
    EXPECT_EQ(loop["format"], "s98");
    EXPECT_EQ(loop["units"], "ticks");
    // The three times agree with one another: 14.324 - 2.287 = 12.037. They are fixed numbers that
    // belong to TwoPassSong, so a change to that song changes them too.
    EXPECT_EQ(loop["loop"]["start"]["seconds"], 2.287);
    EXPECT_EQ(loop["loop"]["end"]["seconds"], 14.324);
    EXPECT_EQ(loop["loop"]["body"]["seconds"], 12.037);
    // Ticks are whole numbers, so the body must be exactly end minus start, with no rounding to
    // allow for.
    EXPECT_EQ(loop["loop"]["body"]["ticks"].get<uint32_t>(),
              loop["loop"]["end"]["ticks"].get<uint32_t>() - loop["loop"]["start"]["ticks"].get<uint32_t>());
    EXPECT_LT(loop["loop"]["start"]["offset"].get<uint32_t>(), loop["loop"]["end"]["offset"].get<uint32_t>());
    EXPECT_EQ(loop["outputs"], json::array({two + ".loop.s98"}));
    const json none = VemtoJson({"-a", flat}).answers.at(0);
    EXPECT_EQ(none["reason"]["text"], "1秒以上の長さで繰り返す部分がありません");
    EXPECT_EQ(none["result"], "ループが見つかりませんでした");
    // An empty array, not null and not a missing key: a reader can loop over the outputs without
    // asking first whether there are any.
    EXPECT_EQ(none["outputs"], json::array());

    const json found = VemtoJson({"-v", "-s9", "-l2", song}).answers.at(0);
    EXPECT_EQ(found["count"], 3);
    ASSERT_EQ(found["candidates"].size(), 3u);
    // Candidate files are numbered from 0000 in the order they are listed, with the number put
    // between the whole input name and a second .s98.
    EXPECT_EQ(found["outputs"], json::array({song + ".0000.s98", song + ".0001.s98", song + ".0002.s98"}));
    for (const json& candidate : found["candidates"]) {
        // The candidates share one end, the 9 s given by -s9, and differ in where they start.
        EXPECT_EQ(candidate["end"]["seconds"], 9.0);
        EXPECT_TRUE(candidate["match_seconds"].is_number());
        EXPECT_EQ(candidate["body"]["seconds"].get<double>(),
                  candidate["end"]["seconds"].get<double>() - candidate["start"]["seconds"].get<double>());
    }
    // The same song searched at 1 s gives no candidate. The count is then present and 0, unlike
    // unknown_commands, which is left out when there is nothing to count.
    EXPECT_EQ(VemtoJson({"-s1", song}).answers.at(0)["count"], 0);
    // An unknown command byte is counted; a file without one has no count.
    EXPECT_EQ(VemtoJson({"-a", odd}).answers.at(0)["unknown_commands"], 1);
    EXPECT_FALSE(none.contains("unknown_commands"));
}

// Every automatic answer says why by the rules' names: the comparison that
// found the loop, the choice, the rule that accepted it or refused the best
// candidate; the ordinary search and a refusal say no why.
TEST(VemtoJson, TheAutomaticAnswerSaysWhy) {
    // Three inputs for three kinds of answer: a loop found by the bytes, no loop at all, and a
    // file refused before any search. The driver song further down adds a loop that was moved.
    TempDir dir;
    const std::string two = (dir / "two.s98").string();
    const std::string flat = (dir / "flat.s98").string();
    const std::string text = (dir / "text.s98").string();
    WriteBytes(two, testing::TwoPassSong());
    WriteBytes(flat, S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});

    const json loop = VemtoJson({"-a", two}).answers.at(0);
    EXPECT_EQ(loop["why"]["found_by"], "bytes");
    EXPECT_EQ(loop["why"]["choice"], "bytes_first");
    EXPECT_EQ(loop["why"]["rule"], "whole_body");
    EXPECT_EQ(loop["why"]["text"], "1周以上繰り返しています");
    // A loop that stayed where it was found has an empty list of moves, so the key is there in
    // either case.
    EXPECT_EQ(loop["why"]["moves"], json::array());

    const json none = VemtoJson({"-a", flat}).answers.at(0);
    // The byte search found nothing, so the notes were searched and theirs is the answer told. The
    // rule is then the one that ended the search, and the refused list is empty because there was
    // no candidate to turn down.
    EXPECT_EQ(none["why"]["choice"], "notes_where_bytes_find_none");
    EXPECT_EQ(none["why"]["found_by"], "notes");
    EXPECT_EQ(none["why"]["rule"], "no_repetition");
    EXPECT_EQ(none["why"]["refused"], json::array());

    EXPECT_FALSE(VemtoJson({"-a", text}).answers.at(0).contains("why"));
    // The ordinary search says no why even on a song in which the automatic mode finds a loop: the
    // mode decides, not the file.
    EXPECT_FALSE(VemtoJson({"-s1", two}).answers.at(0).contains("why"));

    // A driver's first pass that writes its set-up again: the loop moved back
    // to the song's start, the move named with both points before and after.
    const std::string driver = (dir / "driver.s98").string();
    WriteBytes(driver, testing::DriverSongWithSetUpAgain().bytes);
    const json moved = VemtoJson({"-a", driver}).answers.at(0);
    EXPECT_EQ(moved["why"]["found_by"], "bytes");
    EXPECT_EQ(moved["why"]["choice"], "bytes_first");
    // Exactly one move, which the checks below rely on: with a single move its "to" values must be
    // the loop's final points. With two, that would hold for the last one alone.
    ASSERT_EQ(moved["why"]["moves"].size(), 1u);
    const json& move = moved["why"]["moves"][0];
    EXPECT_EQ(move["rule"], "notes_repeat_earlier");
    EXPECT_EQ(move["start"]["to"], moved["loop"]["start"]["seconds"]);
    EXPECT_EQ(move["end"]["to"], moved["loop"]["end"]["seconds"]);
    EXPECT_GE(move["start"]["from"].get<double>(), 3.6) << "where the bytes repeat: from the set-up's step on";
}

#ifdef VEMTO_ANSWER_SCHEMA
// The published schema names exactly the rules the answers can give, in order.
TEST(JsonAnswer, TheSchemaNamesEveryLoopRule) {
    std::ifstream in(VEMTO_ANSWER_SCHEMA, std::ios::binary);
    // Stops here if the schema cannot be opened; parsing an unopened stream would end in an
    // exception that does not name the path.
    ASSERT_TRUE(in.good()) << VEMTO_ANSWER_SCHEMA;
    const json schema = json::parse(in);
    std::vector<std::string> rules;
    for (const LoopRule rule : AllLoopRules()) rules.push_back(std::string(RuleCode(rule)));
    // Comparing whole lists catches a rule missing from the schema, one too many, a repeated one
    // and a changed order. at() throws when a key on the way is absent, so a restructured schema
    // fails the test instead of comparing nothing.
    EXPECT_EQ(schema.at("$defs").at("rule").at("enum").get<std::vector<std::string>>(), rules);
}
#endif

// A VGM answer names its units "samples" and gives the loop's points under
// that key: 1/44100 s from the start of the stream, never under "ticks".
TEST(VemtoJson, AVgmLoopIsCountedInSamples) {
    TempDir dir;
    const std::vector<uint8_t> s98 = testing::TwoPassSong();
    // The VGM is made from the S98, so both hold the same writes at the same times. That lets the
    // S98 answer serve as the yardstick for the VGM answers below.
    const std::vector<uint8_t> vgm = testing::VgmFromS98(s98);
    const std::vector<uint8_t> gz = testing::Gzip(vgm);
    const std::string s98Path = (dir / "two.s98").string();
    const std::string vgmPath = (dir / "two.vgm").string();
    const std::string vgzPath = (dir / "two.vgz").string();
    const std::string blocked = (dir / "blocked.vgm").string();
    const std::string flat = (dir / "flat.vgm").string();
    const std::string notVgm = (dir / "s98.vgz").string();
    const std::string broken = (dir / "broken.vgz").string();
    WriteBytes(s98Path, s98);
    WriteBytes(vgmPath, vgm);
    WriteBytes(vgzPath, gz);
    WriteBytes(blocked, vgm);
    std::filesystem::create_directory(blocked + ".loop.vgm");
    WriteBytes(flat, testing::VgmFromS98(S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes()));
    // Sound gzip data around the wrong content: unpacking succeeds and the refusal must be
    // not_vgm. The next file keeps the first half of a good archive, so there the unpacking itself
    // fails and the reason is broken_gzip.
    WriteBytes(notVgm, testing::Gzip(s98));
    WriteBytes(broken, std::vector<uint8_t>(gz.begin(), gz.begin() + std::ptrdiff_t(gz.size() / 2)));

    // The S98 answer's ticks, in samples: where the same writes stand in the VGM.
    const json ticks = VemtoJson({"-a", s98Path}).answers.at(0)["loop"];
    // A timer field of 0 stands for its default, 10 for the numerator and 1000 for the
    // denominator. With both at 0 a tick is 10 / 1000 = 0.01 s, which is 441 samples, and 100
    // ticks are 44100 samples.
    const double secondsPerTick = double(testing::GetU32(s98, 0x04) == 0 ? 10 : testing::GetU32(s98, 0x04)) /
                                  double(testing::GetU32(s98, 0x08) == 0 ? 1000 : testing::GetU32(s98, 0x08));
    // Takes "start" or "end", the keys of the loop object. Rounding to the nearest whole sample
    // removes the small error of the floating-point product, so the result can be compared
    // exactly.
    const auto samplesAt = [&](const char* point) {
        return std::llround(ticks[point]["ticks"].get<double>() * secondsPerTick * 44100.0);
    };

    struct Case {
        std::string path;
        const char* outcome;
        const char* reason;  // its code, or "" for none
    };
    // The format and units are checked for refused files too. s98.vgz holds an S98 file and still
    // answers "vgm", so the format told does not come from the unpacked content.
    const Case cases[] = {
        {vgmPath, "loop_written", ""},           {vgzPath, "loop_written", ""},
        {blocked, "cannot_write", "cannot_write"}, {flat, "no_loop", "no_repetition"},
        {notVgm, "refused", "not_vgm"},           {broken, "refused", "broken_gzip"},
    };
    for (const Case& c : cases) {
        const json answer = VemtoJson({"-a", c.path}).answers.at(0);
        EXPECT_EQ(answer["outcome"], c.outcome) << c.path;
        // Looks up /reason/code and yields "" when the answer has no reason, so this one line
        // checks both the right code and, for the rows with "", that none is given.
        EXPECT_EQ(answer.value(json::json_pointer("/reason/code"), ""), c.reason) << c.path;
        EXPECT_EQ(answer["format"], "vgm") << c.path;
        EXPECT_EQ(answer["units"], "samples") << c.path;
        // Answers with no loop points, such as no_loop and a refusal, are done at this point.
        if (!answer.contains("loop")) continue;
        const json& loop = answer["loop"];
        for (const char* point : {"start", "end"}) {
            EXPECT_FALSE(loop[point].contains("ticks")) << c.path << " " << point;
            EXPECT_EQ(loop[point]["samples"].get<int64_t>(), samplesAt(point)) << c.path << " " << point;
            // Its seconds are the same count at 44 100 a second, to the millisecond.
            EXPECT_NEAR(loop[point]["seconds"].get<double>(), loop[point]["samples"].get<double>() / 44100.0,
                        0.001)
                << c.path << " " << point;
        }
        EXPECT_FALSE(loop["body"].contains("ticks")) << c.path;
        // Exact, as for ticks: the body is the difference of the two sample counts, not a value
        // rounded by itself.
        EXPECT_EQ(loop["body"]["samples"].get<int64_t>(),
                  loop["end"]["samples"].get<int64_t>() - loop["start"]["samples"].get<int64_t>())
            << c.path;
    }
}

TEST(VemtoJson, OneLineAFileAndUsageErrorsAsBefore) {
    TempDir dir;
    const std::string two = (dir / "two.s98").string();
    const std::string flat = (dir / "flat.s98").string();
    WriteBytes(two, testing::TwoPassSong());
    WriteBytes(flat, S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    const JsonRun both = VemtoJson({"-a", two, flat, (dir / "none.s98").string()});
    // One failing file makes the whole run exit with 1, though the two before it would give 0
    // alone. They are still answered, in the order of the arguments.
    EXPECT_EQ(both.status, 1);
    ASSERT_EQ(both.answers.size(), 3u);
    EXPECT_EQ(both.answers[0]["outcome"], "loop_written");
    EXPECT_EQ(both.answers[1]["outcome"], "no_loop");
    EXPECT_EQ(both.answers[2]["outcome"], "refused");
    // The refusal of the missing file is told in its JSON answer, so nothing goes to the error
    // stream.
    EXPECT_EQ(both.err, "");
    // A usage error, and a drop with no option, are told as without --json.
    const JsonRun usage = VemtoJson({"-a", "-s", "3", two});
    // Exit code 2 marks a command line that cannot be run, apart from the 1 of a file that failed.
    // No file is looked at, so there is no answer to print.
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.answers.empty());
    EXPECT_NE(usage.err.find("-s, -l and -c do not go with it"), std::string::npos);
    const JsonRun noOption = VemtoJson({two});
    EXPECT_EQ(noOption.status, 2);
    EXPECT_TRUE(noOption.answers.empty());
    EXPECT_EQ(noOption.err, "オプションは最低一つ以上選択してください\n");
}

// --json --picture: the SVG is listed among the outputs, after the job's own.
TEST(VemtoJson, ThePictureIsListedAmongTheOutputs) {
    TempDir dir;
    const std::string two = (dir / "two.s98").string();
    const std::string flat = (dir / "flat.s98").string();
    WriteBytes(two, testing::TwoPassSong());
    WriteBytes(flat, S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    const JsonRun automatic = VemtoJson({"-a", "--picture", two, flat, (dir / "none.s98").string()});
    ASSERT_EQ(automatic.answers.size(), 3u);
    // The picture is named after what it shows: two.s98.loop.svg beside a loop file, flat.s98.svg
    // after the input where no loop was found. A file that could not be opened gets no picture.
    EXPECT_EQ(automatic.answers[0]["outputs"], json::array({two + ".loop.s98", two + ".loop.svg"}));
    EXPECT_EQ(automatic.answers[1]["outputs"], json::array({flat + ".svg"}));
    EXPECT_EQ(automatic.answers[2]["outputs"], json::array());
    const JsonRun search = VemtoJson({"-s9", "-l2", "--picture", two});
    ASSERT_EQ(search.answers.size(), 1u);
    const json& outputs = search.answers[0]["outputs"];
    // back() on an empty array is undefined, so the test must stop here if nothing is listed.
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.back(), two + ".svg");
    // One file for each candidate and the picture after them, so a candidate that was listed but
    // not written would show as a wrong size.
    EXPECT_EQ(outputs.size(), search.answers[0]["candidates"].size() + 1);
    EXPECT_TRUE(std::filesystem::exists(two + ".svg"));
}

// The outcomes no small input makes: out of memory, a loop file that failed its check.
TEST(JsonAnswer, OutOfMemoryAndAFailedCheck) {
    // One object finishes three answers in turn. What an answer said must not leak into the next:
    // the second has a loop and the third must have none.
    JsonAnswer answer;
    // The null pointer means that no automatic outcome goes with this answer; the calls below pass
    // the same object as both the outcome and the automatic outcome.
    const json memory = Answered(answer.Finish(u"a.s98", OutOfMemoryOutcome(), nullptr));
    EXPECT_EQ(memory["outcome"], "out_of_memory");
    EXPECT_EQ(memory["reason"]["code"], "out_of_memory");
    EXPECT_EQ(memory["reason"]["text"], "メモリが確保できませんでした");
    AutoLoopOutcome failed;
    failed.kind = OutcomeKind::CheckFailed;
    failed.format = LogFormat::Vgm;
    failed.file = u"a.vgm.loop.vgm";
    // At 44100 samples a second, 44100 is 1.0 s and 441000 is 10.0 s, so the body is 396900
    // samples or 9.0 s. The last two numbers are the offsets of the start and the end.
    failed.loop = LoopPoints{44100, 441000, 1000, 10000, 0x100, 0x2000};
    const json check = Answered(answer.Finish(u"a.vgm", failed, &failed));
    EXPECT_EQ(check["outcome"], "check_failed");
    EXPECT_EQ(check["reason"]["text"], "出力したファイルの検査に通らなかったため出力しませんでした:a.vgm.loop.vgm");
    EXPECT_EQ(check["units"], "samples");
    EXPECT_EQ(check["loop"]["start"], json({{"seconds", 1.0}, {"samples", 44100}, {"offset", 0x100}}));
    EXPECT_EQ(check["loop"]["end"]["offset"], 0x2000);
    EXPECT_EQ(check["loop"]["body"], json({{"seconds", 9.0}, {"samples", 396900}}));
    // The outcome names a file, but it was never put out: the name may appear in the reason's text
    // and not among the outputs.
    EXPECT_EQ(check["outputs"], json::array());
    // The automatic mode out of memory: the format as far as it was told, no loop.
    AutoLoopOutcome automatic;
    // Assigning through the base replaces just the JobOutcome part. The loop's own members keep
    // their defaults, which is how a job that ran out of memory before finding anything looks, and
    // the default format is the one counted in ticks.
    static_cast<JobOutcome&>(automatic) = OutOfMemoryOutcome();
    const json memoryAuto = Answered(answer.Finish(u"b.s98", automatic, &automatic));
    EXPECT_EQ(memoryAuto["outcome"], "out_of_memory");
    EXPECT_EQ(memoryAuto["units"], "ticks");
    EXPECT_FALSE(memoryAuto.contains("loop"));
}

}  // namespace
}  // namespace vemto
