/*
 * Checks the vemto command line at two levels: how an argument list becomes options, and what a
 * complete run prints, returns and leaves on disk. The parser test flattens each result to one
 * string and compares it with a table. The other tests call the command in-process through a
 * helper that captures both output streams and the exit status, mostly on songs written to a
 * temporary directory of their own. Across them the statuses form one scheme: 0 when each file was
 * searched, even if nothing was found, 1 when a file failed or was refused, and 2 when the
 * arguments themselves were rejected.
 */
#include <clocale>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/vemto_command.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::ReadText;
using testing::RepeatingSong;
using testing::S98Builder;
using testing::TempDir;
using testing::WriteBytes;

TEST(ParseVemtoArguments, FlagsValuesAndFiles) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // start|length|channel|log|files, "-" for an absent flag
    };
    // Flattens the parsed options into one string, so that a row compares each field at once and a
    // failure prints both sides in readable form.
    const auto describe = [](const VemtoOptions& o) {
        switch (o.action) {
            // The lambda has no declared return type, so its returns must all deduce the same one.
            // A bare "help" would deduce const char* beside the std::string returns and not
            // compile.
            case VemtoOptions::Action::Help: return std::string("help");
            case VemtoOptions::Action::Version: return std::string("version");
            case VemtoOptions::Action::UsageError: return "usage: " + o.error;
            case VemtoOptions::Action::Search: break;
        }
        std::string files;
        for (const auto& f : o.files) files += "[" + f + "]";
        // An absent value shows as "-" while a present but empty one shows as nothing, which is
        // how the row with "-s" and "" proves that the empty string is kept. The fourth column
        // starts with "o" or "-", then adds "a" and "v" in that fixed order whatever the argument
        // order: "--auto -o" gives "oa", and "-v" alone gives "-v".
        return o.start.value_or("-") + "|" + o.length.value_or("-") + "|" + o.channel.value_or("-") + "|" +
               (o.log ? "o" : "-") + (o.automatic ? "a" : "") + (o.rate ? "v" : "") + "|" + files;
    };
    // The rows pin these rules: a value may be attached or separate, and is taken even if it
    // begins with a dash ("-s -2"); the last of repeated options wins ("-s1 -s2" gives 2); options
    // may follow files; "--" turns the rest into files; a lone "-" is a file. The -a conflict is
    // reported whichever of the two options comes first.
    const Case cases[] = {
        {{"-s", "30", "a.s98"}, "30|-|-|-|[a.s98]"},
        {{"-s30", "-l5", "-c3", "-o", "a.s98", "b.s98"}, "30|5|3|o|[a.s98][b.s98]"},
        {{"-s", "-2", "a.s98"}, "-2|-|-|-|[a.s98]"},
        {{"-s", "", "a.s98"}, "|-|-|-|[a.s98]"},
        {{"a.s98", "-s", "9"}, "9|-|-|-|[a.s98]"},
        {{"-o", "--", "-s", "x"}, "-|-|-|o|[-s][x]"},
        {{"-o", "-"}, "-|-|-|o|[-]"},
        {{"-s1", "-s2", "a"}, "2|-|-|-|[a]"},
        {{"a.s98"}, "-|-|-|-|[a.s98]"},
        {{"-s", "30"}, "usage: no FILE given"},
        {{}, "usage: no FILE given"},
        {{"-s"}, "usage: option -s needs a value"},
        {{"a.s98", "-c"}, "usage: option -c needs a value"},
        {{"-x", "a.s98"}, "usage: unknown option -x"},
        {{"-ofoo", "a.s98"}, "usage: unknown option -ofoo"},
        {{"--start", "a.s98"}, "usage: unknown option --start"},
        {{"-h"}, "help"},
        {{"-s", "1", "--help", "a"}, "help"},
        {{"--version"}, "version"},
        {{"-a", "a.s98", "b.s98"}, "-|-|-|-a|[a.s98][b.s98]"},
        {{"a.s98", "--auto", "-o"}, "-|-|-|oa|[a.s98]"},
        {{"-v", "-s", "9", "a"}, "9|-|-|-v|[a]"},
        {{"--verbose", "-s9", "a"}, "9|-|-|-v|[a]"},
        {{"-a", "-s", "9", "a"}, "usage: -a finds the loop by itself: -s, -l and -c do not go with it"},
        {{"-l2", "a", "--auto"}, "usage: -a finds the loop by itself: -s, -l and -c do not go with it"},
        {{"-a", "-c", "1", "a"}, "usage: -a finds the loop by itself: -s, -l and -c do not go with it"},
        {{"--", "-a"}, "-|-|-|-|[-a]"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(ParseVemtoArguments(c.args)), c.expected);
}

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the command in-process. Separate streams let a test assert that a message went to one of
// them and that the other stayed empty.
Outcome Vemto(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunVemto(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(RunVemto, PrintsTheWindowLinesAndWritesNextToTheInput) {
    TempDir dir;
    WriteBytes(dir / "song.s98", RepeatingSong(S98Builder::Version3({4})).Bytes());
    const std::string path = (dir / "song.s98").string();
    const Outcome run = Vemto({"-s", "9", "-l2", "-o", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "song.s98\n"
              "ループ候補位置を発見しました。song.s98.0000.s98ファイルとして出力します\n"
              "ループ候補位置を発見しました。song.s98.0001.s98ファイルとして出力します\n"
              "ループ候補位置を発見しました。song.s98.0002.s98ファイルとして出力します\n"
              "-> 3個所のループポイント候補が見つかりました\n");
    EXPECT_EQ(run.err, "");
    // The whole listing is compared, so a stray or missing file fails as well. The order matters:
    // digits sort before letters, which puts the numbered candidates ahead of song.s98.log.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"song.s98", "song.s98.0000.s98", "song.s98.0001.s98",
                                                     "song.s98.0002.s98", "song.s98.log"}));
}

// One failing file is enough for status 1, even when another in the same run was searched, as the
// row with song and bad shows. Finding no candidates is not a failure. The rows share one
// directory, so later runs meet the output of earlier ones and must still succeed.
TEST(RunVemto, ExitStatusTellsWhetherEveryFileWasSearched) {
    TempDir dir;
    WriteBytes(dir / "song.s98", RepeatingSong(S98Builder::Version3({4})).Bytes());
    WriteBytes(dir / "bad.s98", {'S', '9', '8', '2'});
    const std::string song = (dir / "song.s98").string();
    const std::string bad = (dir / "bad.s98").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"-s9", song}, 0},                        // candidates found
        {{"-s1", song}, 0},                        // searched, none found
        {{"-s9", song, song}, 0},
        {{"-s9", song, bad}, 1},                   // unsupported version
        {{"-s9", (dir / "none.s98").string()}, 1}, // cannot open
        {{"-s0", song}, 1},                        // start refused
        {{"-o", song}, 1},                         // "0"
        {{"-s99", song}, 1},                       // time setting
        {{"-s9", "-c9", song}, 1},                 // channel refused
    };
    for (const Case& c : cases) EXPECT_EQ(Vemto(c.args).status, c.status) << c.args[0] << " " << c.args.back();
}

// With no option at all the run stops before it names any file: status 2, the message on the error
// stream, nothing on standard output and the directory unchanged. A refused option value differs,
// since it is reported per file with status 1.
TEST(RunVemto, NoOptionFlagIsRefusedLikeTheWindowRefusesTheDrop) {
    TempDir dir;
    WriteBytes(dir / "song.s98", RepeatingSong(S98Builder::Version3({4})).Bytes());
    const Outcome run = Vemto({(dir / "song.s98").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "オプションは最低一つ以上選択してください\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.s98"});
}

// In each candidate, start plus length equals the 9 seconds given with -s: 0 + 9, 3 + 6 and 6 + 3.
// All three match for 6.000 seconds, so this also pins the tie-break, which names candidate 0000.
TEST(RunVemto, VerboseRatesEachCandidateAndNamesTheLongestMatch) {
    TempDir dir;
    WriteBytes(dir / "song.s98", RepeatingSong(S98Builder::Version1(), 16).Bytes());
    const Outcome run = Vemto({"-v", "-s", "9", "-l2", (dir / "song.s98").string()});
    EXPECT_EQ(run.status, 0);
    // Every candidate's music goes on matching to the end of the log; the
    // earliest of equal matches is the best.
    EXPECT_EQ(run.out,
              "song.s98\n"
              "ループ候補位置を発見しました。song.s98.0000.s98ファイルとして出力します\n"
              "ループ開始0:00.000、ループ長0:09.000、一致6.000秒\n"
              "ループ候補位置を発見しました。song.s98.0001.s98ファイルとして出力します\n"
              "ループ開始0:03.000、ループ長0:06.000、一致6.000秒\n"
              "ループ候補位置を発見しました。song.s98.0002.s98ファイルとして出力します\n"
              "ループ開始0:06.000、ループ長0:03.000、一致6.000秒\n"
              "最も長く一致する候補:song.s98.0000.s98\n"
              "-> 3個所のループポイント候補が見つかりました\n");
}

// The three printed times must agree: 14.324 - 2.287 = 12.037. A file without a loop still counts
// as searched, so the first run returns 0 and flat.s98 gains no file beside it.
TEST(RunVemto, AutomaticModeWritesTheLoopFileOrSaysThereIsNone) {
    TempDir dir;
    WriteBytes(dir / "song.s98", testing::TwoPassSong());
    WriteBytes(dir / "flat.s98", S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    WriteBytes(dir / "bad.s98", {'S', '9', '8', '2'});
    const Outcome run = Vemto({"-a", (dir / "song.s98").string(), (dir / "flat.s98").string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "song.s98\n"
              "ループを発見しました。開始0:02.287、終了0:14.324、ループ長0:12.037。"
              "song.s98.loop.s98ファイルとして出力します\n"
              "-> ループ付きのファイルを出力しました\n"
              "flat.s98\n"
              "1秒以上の長さで繰り返す部分がありません\n"
              "-> ループが見つかりませんでした\n");
    // bad.s98 is listed because it was created up front; the first run was not given it. No log
    // appears, as -o was not passed.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bad.s98", "flat.s98", "song.s98", "song.s98.loop.s98"}));
    EXPECT_EQ(Vemto({"--auto", (dir / "bad.s98").string()}).status, 1);
    const Outcome mixed = Vemto({"-a", "-s", "3", (dir / "song.s98").string()});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find("-s, -l and -c do not go with it"), std::string::npos);
}

// The same usage text goes to the error stream with status 2 when it answers a mistake, and to
// standard output with status 0 when it was asked for.
TEST(RunVemto, UsageHelpAndVersion) {
    const Outcome none = Vemto({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("usage: vemto [-s SEC] [-l SEC] [-c CH] [-o] [-v] [--] FILE...\n"
                            "       vemto -a [-o] [-v] [--] FILE..."),
              std::string::npos);
    const Outcome unknown = Vemto({"-q", "a.s98"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown option -q"), std::string::npos);
    const Outcome help = Vemto({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vemto"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = Vemto({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vemto v0.05\n");
}

// The first and last paths do not exist, yet the output is the option's refusal and not a
// complaint about opening the file, so the options are judged first. Only the last path component
// is printed.
TEST(RunVemto, RefusalsAndTheZeroResult) {
    const Outcome start = Vemto({"-s", "abc", "/nonexistent/a.s98"});
    EXPECT_EQ(start.out, "a.s98\n-> 検索位置は必ず指定してください\n");
    const Outcome channel = Vemto({"-s", "5", "-c", "9", "a.s98"});
    EXPECT_EQ(channel.out, "a.s98\n-> チャンネルの指定が間違っています: 9\n");
    // -o alone satisfies the rule that at least one option is given, but supplies no start, and
    // the result line is then a bare 0. The exit status table above expects 1 for this form.
    const Outcome logOnly = Vemto({"-o", "/nonexistent/a.s98"});
    EXPECT_EQ(logOnly.out, "a.s98\n-> 0\n");
}

// --picture: the SVG beside each input searched, named by whether a loop file
// was written; none without the flag, and none for a file refused.
TEST(RunVemto, PictureWritesTheSvgBesideEachFileSearched) {
    TempDir dir;
    WriteBytes(dir / "song.s98", testing::TwoPassSong());
    WriteBytes(dir / "flat.s98", S98Builder::Version1().Write(0, 0xA0, 1).Wait(100).End().Bytes());
    WriteBytes(dir / "bad.s98", {'S', '9', '8', '2'});
    const std::string song = (dir / "song.s98").string();
    const std::string flat = (dir / "flat.s98").string();
    const std::string bad = (dir / "bad.s98").string();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> svgs;  // the SVG files the run leaves
        int status;
    };
    // In the second row bad.s98 makes the status 1, but the other two files still get their
    // pictures. The third row writes candidate files rather than a loop file, so its picture takes
    // the plain song.s98.svg name.
    const Case cases[] = {
        {{"-a", song, flat}, {}, 0},
        {{"-a", "--picture", song, flat, bad}, {"flat.s98.svg", "song.s98.loop.svg"}, 1},
        {{"-s", "9", "-l", "2", "--picture", song}, {"song.s98.svg"}, 0},
        {{"-v", "-s", "1", "--picture", song}, {"song.s98.svg"}, 0},  // searched, no candidate
        {{"-s", "0", "--picture", song}, {}, 1},  // the start refused: nothing searched, nothing drawn
    };
    for (const Case& c : cases) {
        std::vector<std::string> svgs;
        // Pictures from the previous row are removed first, or the third row would also find
        // song.s98.loop.svg from the second. Other output files stay in place.
        for (const std::string& name : dir.Names()) {
            if (name.ends_with(".svg")) std::filesystem::remove(dir / name);
        }
        const Outcome run = Vemto(c.args);
        for (const std::string& name : dir.Names()) {
            if (name.ends_with(".svg")) svgs.push_back(name);
        }
        EXPECT_EQ(svgs, c.svgs) << c.args[1];
        EXPECT_EQ(run.status, c.status) << c.args[1];
        // The lines are those of a run without the flag.
        EXPECT_EQ(run.out.find("svg"), std::string::npos) << run.out;
    }
    // Written whole, with the loop's marks at its times.
    Vemto({"-a", "--picture", song});
    // The rows above deleted the loop picture again, so the extra run just before this line is
    // needed to have one to read.
    const std::string svg = ReadText(dir / "song.s98.loop.svg");
    EXPECT_TRUE(svg.starts_with("<?xml"));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    EXPECT_NE(svg.find("<title>song.s98.loop.svg</title>"), std::string::npos);
    // The marks carry milliseconds, 2287 and 14324, the same moments that the automatic mode
    // prints as 0:02.287 and 0:14.324.
    EXPECT_NE(svg.find("class=\"moment loop-start\" data-ms=\"2287\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"moment cut\" data-ms=\"14324\""), std::string::npos);
}

// An SVG that cannot be written is said in a line before the result, and the
// run fails; what was at its name is left as it was.
TEST(RunVemto, APictureThatCannotBeWrittenIsSaidAndFailsTheRun) {
    TempDir dir;
    WriteBytes(dir / "song.s98", testing::TwoPassSong());
    // A directory already holding the target name makes the write fail without relying on file
    // permissions, which would not stop a privileged user.
    std::filesystem::create_directory(dir / "song.s98.loop.svg");
    const Outcome run = Vemto({"-a", "--picture", (dir / "song.s98").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "song.s98\n"
              "ループを発見しました。開始0:02.287、終了0:14.324、ループ長0:12.037。"
              "song.s98.loop.s98ファイルとして出力します\n"
              "ファイルを出力できませんでした:song.s98.loop.svg\n"
              "-> ループ付きのファイルを出力しました\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "song.s98.loop.svg"));
    // The loop file is still written and reported although the status is 1. The full listing also
    // shows that the failed write leaves no partial file under another name.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"song.s98", "song.s98.loop.s98", "song.s98.loop.svg"}));
}

#ifndef _WIN32
// Left out on Windows, where file names are not plain byte strings. On POSIX systems a name may
// hold nearly any bytes, and .string() hands them over unchanged.
TEST(RunVemto, NonUtf8FileNamesArePrintedAndUsedAsGiven) {
    TempDir dir;
    // The bytes FF and FE never occur in valid UTF-8. A hex escape takes in all hex digits that
    // follow, so the name must go on with a character such as "s"; a letter from a to f would
    // become part of the escape.
    const std::string name = "\xFF\xFEsong.s98";
    WriteBytes(dir.Path() / name, RepeatingSong(S98Builder::Version3({4})).Bytes());
    const Outcome run = Vemto({"-s9", "-l2", (dir.Path() / name).string()});
    EXPECT_EQ(run.status, 0);
    // Compares just the first line, newline included, so a replaced or escaped byte in the printed
    // name would show. The check after it does the same for the name of an output file.
    EXPECT_EQ(run.out.substr(0, name.size() + 1), name + "\n");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / (name + ".0000.s98")));
}
#endif

}  // namespace
}  // namespace vemto
