/*
 * Runs the vemto command by posing as the program's window. The arguments become a VemtoOptions;
 * CommandLineWindow answers the window logic's questions about boxes and fields from it, and
 * ArgumentFiles presents the FILE arguments as dropped files. OnDropFiles then does the work and
 * calls back with lines and events, which are printed or, with --json, gathered into one answer
 * per file. Its report, together with any picture that failed, gives the exit status.
 */
#include "cli/vemto_command.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/json_answer.h"
#include "engine/support/text.h"
#include "window/main_window_logic.h"

namespace vemto {

namespace {

constexpr std::string_view kVersion = "vemto v0.05";
// Goes to the output with status 0 for --help, and to the error stream with status 2 after a usage
// error. It is plain text apart from the parser, so an option changed there must be changed here
// too.
constexpr std::string_view kUsage =
    "usage: vemto [-s SEC] [-l SEC] [-c CH] [-o] [-v] [--] FILE...\n"
    "       vemto -a [-o] [-v] [--] FILE...\n"
    "       vemto --check [--fix] [--] FILE...\n"
    "       vemto --split [--split-at SEC,SEC...] [--] FILE...\n"
    "Finds loop points in S98 files and writes FILE.NNNN.s98 for each candidate.\n"
    "  -s SEC   start the search window at SEC seconds (required in practice)\n"
    "  -l SEC   length of the search window in seconds (default 1)\n"
    "  -c CH    search only channel CH (0-8: FM 1-6, SSG A-C)\n"
    "  -o       also write FILE.log with every kept write\n"
    "  -v, --verbose  after each candidate, its loop start, body length and how\n"
    "                 long the music after it matches; then the best candidate;\n"
    "                 with -a, why the answer is what it is: the comparison, the\n"
    "                 rule that accepted or refused the loop, each move of it\n"
    "  -a, --auto     find each FILE's loop by itself and write FILE.loop.s98\n"
    "                 (FILE.loop.vgm for VGM and VGZ): the intro once, then the\n"
    "                 body forever (no -s, -l or -c); a FILE that is a folder\n"
    "                 stands for the .s98, .vgm and .vgz logs below it\n"
    "  --check        judge the loop of each FILE that loops (a folder stands\n"
    "                 for the logs below it): right, or what is wrong with it\n"
    "                 (a broken loop point, a late start, a body of whole\n"
    "                 passes, a seam that sounds otherwise) and the right loop\n"
    "  --fix          with --check, write the right loop of a wrong one as\n"
    "                 FILE.loop.s98 (FILE.loop.vgm); the input is never written\n"
    "  --split        split each FILE that holds many songs into FILE.NN.s98\n"
    "                 (FILE.NN.vgm) a song: parted where the chips are silent\n"
    "                 for a second or other music takes over, each started at\n"
    "                 its first write with the chips' state it needs, looped as\n"
    "                 -a loops it\n"
    "  --split-at SEC,SEC...  with --split, part the logs at these seconds too\n"
    "  --json         print one JSON object per FILE, a line each, instead of\n"
    "                 the lines: outcome, loop times, outputs, reason, why\n"
    "  --picture      also write each FILE's loop picture as SVG beside it:\n"
    "                 FILE.loop.svg when a loop file was written, else FILE.svg\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "Exit status: 0 when every FILE was searched (and its picture written): with\n"
    "--check, its loop is right or it has none; with --split, it holds songs and\n"
    "every one was written. 1 when any was not; 2 for a usage error or when no\n"
    "option flag is given.\n";

// The option boxes as the command line ticks them.
class CommandLineWindow final : public WindowControls {
public:
    // Keeps references to the options and both streams, so all three must outlive the window.
    CommandLineWindow(const VemtoOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    // With --json the lines are not printed; the events that the answer
    // carries are gathered, and the answer printed when the file is done.
    void OnUnknownCommand(uint8_t command) override {
        // The base class handles the event first, then it is counted for the answer. The same
        // pairing in the next three handlers keeps the printed lines and the JSON fed from the
        // same events.
        JobLines::OnUnknownCommand(command);
        json_.AddUnknownCommands(1);
    }
    void OnMoreUnknownCommands(uint64_t count) override {
        JobLines::OnMoreUnknownCommands(count);
        json_.AddUnknownCommands(count);
    }
    void OnCandidateWritten(const CandidateFile& candidate) override {
        JobLines::OnCandidateWritten(candidate);
        json_.AddCandidate(candidate);
    }
    void OnCandidateRated(const CandidateRating& rating) override {
        JobLines::OnCandidateRated(rating);
        json_.RateLastCandidate(rating);
    }
    bool WritesPictureFiles() const override { return options_.picture; }
    bool FixesLoops() const override { return options_.fix; }
    std::vector<double> SplitAt() const override { return options_.splitAt; }
    // The order matters: the picture is added before the answer is made, because finishing empties
    // the gathered state and a later addition would go to the next file. The answer is made even
    // without --json for the same reason, or candidates would pile up from file to file.
    void OnFileDone(const FileDone& done) override {
        // Stays set once raised, so one failed picture among ten files still makes the exit status
        // 1.
        if (done.pictureFailed) picturesFailed_ = true;
        if (!done.pictureFile.empty()) json_.AddOutput(done.pictureFile);
        const std::string answer = done.check != nullptr   ? json_.FinishCheck(done.path, *done.check)
                                   : done.split != nullptr ? json_.FinishSplit(done.path, *done.split)
                                                           : json_.Finish(done.path, done.outcome, done.automatic);
        if (options_.json) out_ << answer << '\n';
    }
    // Whether a picture asked for could not be written.
    bool PicturesFailed() const { return picturesFailed_; }

    // A box with a value counts as ticked when its option was given, whatever the text; whether
    // that text makes sense is not judged here.
    bool IsTicked(OptionBox box) const override {
        switch (box) {
            case OptionBox::Start: return options_.start.has_value();
            case OptionBox::Length: return options_.length.has_value();
            case OptionBox::Channel: return options_.channel.has_value();
            case OptionBox::Log: return options_.log;
            case OptionBox::Auto: return options_.automatic;
            case OptionBox::Rate: return options_.rate;
            case OptionBox::Check: return options_.check;
            case OptionBox::Split: return options_.split;
        }
        // Reached only by a value outside the enumerators, and it keeps every path returning.
        return false;
    }

    // Hands on the text as typed, with no check that it is a number. An option not given yields an
    // empty string, the same as an empty field.
    std::u16string FieldText(OptionField field) const override {
        const std::optional<std::string>* text = nullptr;
        switch (field) {
            case OptionField::Start: text = &options_.start; break;
            case OptionField::Length: text = &options_.length; break;
            case OptionField::Channel: text = &options_.channel; break;
        }
        return text != nullptr && text->has_value() ? FromUtf8(**text) : std::u16string();
    }

    // With --json the lines are dropped, so that the output holds nothing but answers and can be
    // parsed line by line.
    void Append(std::u16string_view line) override {
        if (!options_.json) out_ << ToUtf8(line) << '\n';
    }

    // Refusals go to the error stream even with --json, and the second text is left unused.
    void ShowRefusal(std::u16string_view text, std::u16string_view) override { err_ << ToUtf8(text) << '\n'; }

    // Flushing here lets finished lines appear during a long job, also when the output is a pipe.
    void ProcessPendingMessages() override { out_.flush(); }

private:
    const VemtoOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    JsonAnswer json_;
    bool picturesFailed_ = false;
};

// Refers to the caller's list without copying it, so the list must outlive this object. PathAt
// does not check its index, which must lie from 0 to Count() - 1.
class ArgumentFiles final : public DroppedFiles {
public:
    explicit ArgumentFiles(const std::vector<std::string>& files) : files_(files) {}
    int32_t Count() const override { return int32_t(files_.size()); }
    std::u16string PathAt(int32_t index) const override { return FromUtf8(files_[size_t(index)]); }

private:
    const std::vector<std::string>& files_;
};

// "12.5,60,125": seconds parted by commas, each a plain non-negative decimal.
std::optional<std::vector<double>> ParseSeconds(const std::string& text) {
    std::vector<double> times;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        // For "12.5,60" the first comma is at 4, so the part is "12.5" and the next search starts
        // at 5; no comma follows, so "60" runs to the end and the list is returned.
        const std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // Lets through at most 12 digits and points, with one point at most, so stod has a number
        // to read and cannot throw. An empty part refuses "1,,2" and a trailing comma; a lone
        // point has no digit and is refused too, while ".5" and "5." pass.
        if (part.empty() || part.size() > 12 ||
            part.find_first_not_of("0123456789.") != std::string::npos || std::count(part.begin(), part.end(), '.') > 1 ||
            part == ".") {
            return std::nullopt;
        }
        // stod takes its decimal point from the C locale's numeric part, which main leaves alone,
        // so "12.5" reads the same in every language.
        times.push_back(std::stod(part));
        if (comma == std::string::npos) return times;
        from = comma + 1;
    }
}

// Starts from fresh options, so nothing parsed before the error is carried along.
VemtoOptions UsageError(std::string message) {
    VemtoOptions options;
    options.action = VemtoOptions::Action::UsageError;
    options.error = std::move(message);
    return options;
}

}  // namespace

// Reads from left to right and returns at the first help, version or error, so "-h" wins over
// whatever follows it and needs no FILE. Rules on which options go together wait until all are
// read.
VemtoOptions ParseVemtoArguments(std::span<const std::string> args) {
    VemtoOptions options;
    bool filesOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Besides plain names, an empty argument and a lone "-" count as files. After "--"
        // everything does, which is how a name beginning with a dash can be given.
        if (filesOnly || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            filesOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            options.action = VemtoOptions::Action::Help;
            return options;
        } else if (arg == "--version") {
            options.action = VemtoOptions::Action::Version;
            return options;
        } else if (arg == "-o") {
            options.log = true;
        } else if (arg == "-a" || arg == "--auto") {
            options.automatic = true;
        } else if (arg == "-v" || arg == "--verbose") {
            options.rate = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--picture") {
            options.picture = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--fix") {
            options.fix = true;
        } else if (arg == "--split") {
            options.split = true;
        } else if (arg == "--split-at") {
            // The test comes before the index moves on, since reading past the last argument would
            // be undefined.
            if (i + 1 == args.size()) return UsageError("option --split-at needs a value");
            std::optional<std::vector<double>> times = ParseSeconds(args[++i]);
            if (!times) return UsageError("--split-at takes seconds parted by commas: " + args[i]);
            // A second --split-at replaces the first list and does not add to it.
            options.splitAt = std::move(*times);
        } else if (arg[1] == 's' || arg[1] == 'l' || arg[1] == 'c') {
            // The value may be joined or separate: "-s12" takes "12" from the third character on,
            // while "-s" alone takes the next argument and skips it in the loop.
            std::string value = arg.substr(2);
            if (arg.size() == 2) {
                if (i + 1 == args.size()) return UsageError("option " + arg + " needs a value");
                value = args[++i];
            }
            std::optional<std::string>& field =
                arg[1] == 's' ? options.start : arg[1] == 'l' ? options.length : options.channel;
            // The last of several wins, so "-s 5 -s 9" starts at 9.
            field = std::move(value);
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    // These checks follow the loop so that order does not matter: "--fix --check" is as good as
    // "--check --fix".
    if (options.files.empty()) return UsageError("no FILE given");
    if (options.automatic && (options.start || options.length || options.channel)) {
        return UsageError("-a finds the loop by itself: -s, -l and -c do not go with it");
    }
    // The options -v, --json and --picture are not in this list and so may go with --check.
    if (options.check && (options.automatic || options.start || options.length || options.channel || options.log)) {
        return UsageError("--check judges the loop a file has: -a, -s, -l, -c and -o do not go with it");
    }
    if (options.fix && !options.check) return UsageError("--fix goes with --check");
    if (options.split && (options.check || options.automatic || options.start || options.length || options.channel ||
                          options.log)) {
        return UsageError("--split finds the songs by itself: --check, -a, -s, -l, -c and -o do not go with it");
    }
    // Tests the list and not a flag; a parsed list has at least one time, so being non-empty means
    // the option was given.
    if (!options.splitAt.empty() && !options.split) return UsageError("--split-at goes with --split");
    return options;
}

int RunVemto(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // Declared before the window and the files, which refer to it, so it is destroyed after them.
    const VemtoOptions options = ParseVemtoArguments(args);
    switch (options.action) {
        case VemtoOptions::Action::Help:
            out << kUsage;
            return 0;
        case VemtoOptions::Action::Version:
            out << kVersion << '\n';
            return 0;
        case VemtoOptions::Action::UsageError:
            // Both texts go to the error stream, which leaves the output clean for a script that
            // reads it.
            err << "vemto: " << options.error << '\n' << kUsage;
            return 2;
        case VemtoOptions::Action::Search:
            break;
    }
    CommandLineWindow window(options, out, err);
    const ArgumentFiles files(options.files);
    const DropReport report = OnDropFiles(window, files);
    out.flush();
    // Tested ahead of the counts, so a refusal gives 2 whatever the report says of the files.
    if (report.refused) return 2;
    // The whole condition, pictures included, decides between 0 and 1: with 3 files of which 2
    // were searched the status is 1. The count comes from the report and not from the arguments,
    // since a folder can stand for many logs.
    return report.searched == report.files && !window.PicturesFailed() ? 0 : 1;
}

}  // namespace vemto
