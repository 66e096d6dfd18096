#include "window/main_window_logic.h"

#include <algorithm>
#include <limits>
#include <span>

#include "engine/automatic/auto_loop_job.h"
#include "engine/support/text.h"
#include "window/language.h"
#include "window/check_words.h"
#include "window/form_layout.h"
#include "window/picture_svg.h"
#include "window/picture_view.h"
#include "window/window_texts.h"

namespace vemto {

namespace {

constexpr int32_t kDefaultStartSeconds = 0;
constexpr int32_t kDefaultLengthSeconds = 1;
constexpr int32_t kDefaultChannel = 0;
constexpr int32_t kLastChannel = 8;

// seconds × 1000, or nothing when that does not fit a signed 32-bit number.
std::optional<int32_t> SecondsToMs(int32_t seconds) {
    const int64_t ms = int64_t(seconds) * 1000;
    if (ms < std::numeric_limits<int32_t>::min() || ms > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(ms);
}

SettingsOrRefusal Refused(Refusal why, std::u16string_view typed = {}) {
    JobOutcome refusal = RefusedOutcome(why);
    refusal.typed = typed;
    return {std::nullopt, std::move(refusal)};
}

bool AnyBoxTicked(const WindowControls& controls) {
    for (const OptionBox box : {OptionBox::Start, OptionBox::Length, OptionBox::Channel, OptionBox::Log,
                                OptionBox::Auto, OptionBox::Rate, OptionBox::Check, OptionBox::Split}) {
        if (controls.IsTicked(box)) return true;
    }
    return false;
}

}  // namespace

int32_t ConvertFieldText(std::u16string_view text, int32_t fallback) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) at = 1;
    if (at == text.size()) return fallback;
    // Accumulated as a negative magnitude so that INT32_MIN fits.
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c < u'0' || c > u'9') return fallback;
        value = value * 10 - (c - u'0');
        if (value < int64_t(std::numeric_limits<int32_t>::min())) return fallback;
    }
    if (!negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return fallback;
    return int32_t(value);
}

SettingsOrRefusal ReadSearchSettings(const WindowControls& controls) {
    int32_t start = kDefaultStartSeconds;
    int32_t length = kDefaultLengthSeconds;
    int32_t channel = NoChannelFilter;
    if (controls.IsTicked(OptionBox::Start)) {
        start = ConvertFieldText(controls.FieldText(OptionField::Start), kDefaultStartSeconds);
        if (start == 0) return Refused(Refusal::StartNotGiven);
    }
    if (controls.IsTicked(OptionBox::Length)) {
        length = ConvertFieldText(controls.FieldText(OptionField::Length), kDefaultLengthSeconds);
    }
    if (controls.IsTicked(OptionBox::Channel)) {
        const std::u16string typed = controls.FieldText(OptionField::Channel);
        channel = ConvertFieldText(typed, kDefaultChannel);
        if (channel < 0 || channel > kLastChannel) return Refused(Refusal::WrongChannel, typed);
    }
    const bool log = controls.IsTicked(OptionBox::Log);
    // Seconds whose milliseconds overflow 32 bits cannot be searched for.
    const auto startMs = SecondsToMs(start);
    const auto windowMs = SecondsToMs(length);
    if (!startMs || !windowMs) return Refused(Refusal::BadSearchTime);
    return {SearchSettings{*startMs, *windowMs, channel, log, controls.IsTicked(OptionBox::Rate)}, {}};
}

namespace {

// The picture file of one file: the SVG written, or whether it failed.
struct PictureFile {
    std::u16string written;  // empty when none was written
    bool failed = false;
};

// With picture files asked for, writes the SVG of the file's picture beside it
// (not for a file that was refused); a line says when it cannot be written.
// `rows`, where the job collected them as it decoded the log, spare the
// picture a walk of its own.
PictureFile WritePictureFile(WindowControls& controls, std::u16string_view path, const JobOutcome& outcome,
                             const PictureAnswer& answer, std::optional<LogRows>* rows) {
    if (!controls.WritesPictureFiles() || answer.kind == AnswerKind::Refused) return {};
    std::u16string svg = PictureSvgPath(path, outcome.kind == OutcomeKind::LoopWritten);
    const LogPicture picture =
        rows != nullptr && rows->has_value() ? PictureOfLogRows(std::move(*rows), answer) : PictureOfFile(path, answer);
    if (WritePictureSvg(svg, picture)) return {std::move(svg), false};
    controls.Append(Say(Message::CannotWrite, {FileNamePart(svg)}));
    return {{}, true};
}

// After a file's job: its picture file when asked for, its result line, the
// job's own lines after it, and what it did for the face (`done`, its picture
// file filled in here).
void FinishFile(WindowControls& controls, const FileDone& done, std::span<const std::u16string> lines = {},
                std::optional<LogRows>* rows = nullptr) {
    const PictureFile picture = WritePictureFile(controls, done.path, done.outcome, done.answer, rows);
    controls.Append(std::u16string(window_texts::kResultPrefix) + ResultText(done.outcome));
    for (const std::u16string& line : lines) controls.Append(line);
    FileDone told = done;
    told.pictureFile = picture.written;
    told.pictureFailed = picture.failed;
    controls.OnFileDone(told);
}

}  // namespace

JobOutcome ProcessDroppedFile(WindowControls& controls, std::u16string_view path) {
    const int32_t firstLine = controls.LineCount();
    controls.Append(FileNamePart(path));
    const SettingsOrRefusal read = ReadSearchSettings(controls);
    SearchReport report;
    JobOutcome result;
    if (read.settings) {
        report.startMs = uint32_t(std::max(read.settings->startMs, 0));
        SearchReportEvents events(controls, report);
        result = RunLoopSearch(path, path, *read.settings, events);
    } else {
        result = *read.refusal;
    }
    const PictureAnswer answer = PictureAnswerOf(result, nullptr, report);
    FinishFile(controls, FileDone{path, result, nullptr, firstLine, answer, {}, false});
    return result;
}

namespace {

// Runs `process` on one file after letting pending messages run, and counts it.
template <class Process>
void ProcessOneFile(WindowControls& controls, const std::u16string& path, Process& process, DropReport& report) {
    controls.ProcessPendingMessages();
    if (process(path).Succeeded()) ++report.searched;
    ++report.files;
}

// Each file in order, pending messages first, counting those whose job ran.
// With `expandFolders` a folder stands for the logs below it.
template <class Process>
DropReport ForEachFile(WindowControls& controls, const DroppedFiles& files, bool expandFolders, Process&& process) {
    DropReport report;
    const int32_t count = files.Count();
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string path = files.PathAt(i);
        if (!expandFolders || !IsFolder(path)) {
            ProcessOneFile(controls, path, process, report);
            continue;
        }
        for (const std::u16string& log : LogsInFolder(path)) ProcessOneFile(controls, log, process, report);
    }
    return report;
}

bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view tail) {
    if (text.size() < tail.size()) return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()),
                      [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

// NAME.NNNN.s98: a candidate file (a running number of at least four digits).
bool IsCandidateFileName(std::u16string_view name) {
    constexpr std::u16string_view kTail = u".s98";
    if (!EndsWithIgnoringCase(name, kTail)) return false;
    const std::u16string_view stem = name.substr(0, name.size() - kTail.size());
    const size_t dot = stem.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0) return false;
    const std::u16string_view number = stem.substr(dot + 1);
    return number.size() >= 4 &&
           std::all_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// NAME.s98.NN.s98, NAME.vgm.NN.vgm, NAME.vgz.NN.vgm: a song the split wrote (two digits or more).
bool IsSongFileName(std::u16string_view name) {
    const bool s98 = EndsWithIgnoringCase(name, u".s98");
    if (!s98 && !EndsWithIgnoringCase(name, u".vgm")) return false;
    const std::u16string_view stem = name.substr(0, name.size() - 4);
    const size_t dot = stem.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    const std::u16string_view number = stem.substr(dot + 1);
    if (number.size() < 2 ||
        !std::all_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        return false;
    }
    const std::u16string_view input = stem.substr(0, dot);
    return s98 ? EndsWithIgnoringCase(input, u".s98")
               : EndsWithIgnoringCase(input, u".vgm") || EndsWithIgnoringCase(input, u".vgz");
}

// The name's extension among the logs the automatic mode reads.
constexpr std::u16string_view kLogExtensions[] = {u".s98", u".vgm", u".vgz"};
// The automatic mode's own outputs.
constexpr std::u16string_view kLoopFileTails[] = {u".loop.s98", u".loop.vgm"};

// A field text worth restoring: short, and nothing a user cannot type into a field.
bool IsSavedFieldText(std::u16string_view text) {
    return text.size() <= kMaxSavedFieldLength &&
           std::none_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

bool IsLogFileName(std::u16string_view fileName) {
    const bool log = std::any_of(std::begin(kLogExtensions), std::end(kLogExtensions),
                                 [&](std::u16string_view tail) { return EndsWithIgnoringCase(fileName, tail); });
    if (!log || IsCandidateFileName(fileName) || IsSongFileName(fileName)) return false;
    return std::none_of(std::begin(kLoopFileTails), std::end(kLoopFileTails),
                        [&](std::u16string_view tail) { return EndsWithIgnoringCase(fileName, tail); });
}

std::vector<std::u16string> LogsInFolder(std::u16string_view path) {
    std::vector<std::u16string> logs = FilesInFolderTree(path);
    std::erase_if(logs, [](const std::u16string& file) { return !IsLogFileName(FileNamePart(file)); });
    return logs;
}

DropReport FindLoopsInFiles(WindowControls& controls, const DroppedFiles& files) {
    return ForEachFile(controls, files, true, [&](const std::u16string& path) {
        const int32_t firstLine = controls.LineCount();
        controls.Append(FileNamePart(path));
        // The picture file's rows come from the search's own walk of the log.
        std::optional<LogRows> rows;
        const bool picture = controls.WritesPictureFiles();
        AutoLoopOutcome result =
            RunAutoLoopSearch(path, path, controls.IsTicked(OptionBox::Log), controls, picture ? &rows : nullptr);
        // -v: why the answer is what it is, before its result line.
        if (controls.IsTicked(OptionBox::Rate) && result.why) {
            for (const std::u16string& line : WhyLines(*result.why)) controls.Append(line);
        }
        const PictureAnswer answer = PictureAnswerOf(result, &result, SearchReport{});
        FinishFile(controls, FileDone{path, result, &result, firstLine, answer, {}, false}, {},
                   picture ? &rows : nullptr);
        return result;
    });
}

namespace {

// One file of a mode that reads a log and answers it whole (the check, the
// split): its name line, the job, its picture file when asked for, the result
// line, the job's own lines, and what it did for the face.
template <class Run, class Answer, class Lines, class Tell>
DropReport AnswerEachLog(WindowControls& controls, const DroppedFiles& files, Run&& run, Answer&& answerOf,
                         Lines&& linesOf, Tell&& tell) {
    return ForEachFile(controls, files, true, [&](const std::u16string& path) {
        const int32_t firstLine = controls.LineCount();
        controls.Append(FileNamePart(path));
        auto result = run(path);
        const PictureAnswer answer = answerOf(result);
        FileDone done{path, result, nullptr, firstLine, answer, {}, false};
        tell(done, result);
        FinishFile(controls, done, linesOf(result));
        return JobOutcome(result);
    });
}

}  // namespace

DropReport CheckLoopsInFiles(WindowControls& controls, const DroppedFiles& files) {
    return AnswerEachLog(
        controls, files,
        [&](const std::u16string& path) { return RunLoopCheck(path, path, controls.FixesLoops(), controls); },
        PictureAnswerOfCheck, CheckLines, [](FileDone& done, const LoopCheckOutcome& result) { done.check = &result; });
}

DropReport SplitLogsInFiles(WindowControls& controls, const DroppedFiles& files) {
    const std::vector<double> splitAt = controls.SplitAt();
    return AnswerEachLog(
        controls, files, [&](const std::u16string& path) { return RunLogSplit(path, path, splitAt, controls); },
        PictureAnswerOfSplit, SplitLines, [](FileDone& done, const SplitOutcome& result) { done.split = &result; });
}

DropReport OnDropFiles(WindowControls& controls, const DroppedFiles& files) {
    if (!AnyBoxTicked(controls)) {
        controls.ShowRefusal(Tr(Message::NoOptionTicked), Tr(Message::ErrorCaption));
        return DropReport{true, 0, 0};
    }
    DropReport report;
    if (controls.IsTicked(OptionBox::Check)) {
        report = CheckLoopsInFiles(controls, files);
    } else if (controls.IsTicked(OptionBox::Split)) {
        report = SplitLogsInFiles(controls, files);
    } else if (controls.IsTicked(OptionBox::Auto)) {
        report = FindLoopsInFiles(controls, files);
    } else {
        report = ForEachFile(controls, files, false,
                             [&](const std::u16string& path) { return ProcessDroppedFile(controls, path); });
    }
    controls.OnDropDone();
    return report;
}

void PictureWindowControls::OnFileDone(const FileDone& done) {
    files_.Add(done.firstLine, std::u16string(done.path), done.answer);
    lastUnshown_ = true;
}

void PictureWindowControls::OnDropDone() {
    if (!lastUnshown_) return;
    lastUnshown_ = false;
    ShowFile(files_.Count() - 1);
}

void PictureWindowControls::OnLineSelected(int32_t line) {
    const std::optional<size_t> file = files_.FileOfLine(line);
    if (file && file != shown_) ShowFile(*file);
}

void PictureWindowControls::ShowFile(size_t index) {
    if (shown_ == index) return;
    shown_ = index;
    const ListedFile& file = files_.At(index);
    ShowPicture(PictureOfFile(file.path, file.answer));
}

namespace {

// The boxes of which at most one is ticked: each names a mode of its own.
constexpr std::string_view kModeBoxes[] = {"C_a", "C_k", "C_p"};

// A file edited by hand may tick boxes that exclude each other: the later ones give way.
void UntickExcludedBoxes(std::vector<ControlState>& state) {
    for (size_t i = 0; i < state.size(); ++i) {
        if (!state[i].checked) continue;
        for (const std::string_view other : BoxesUntickedBy(state[i].name)) {
            for (size_t j = i + 1; j < state.size(); ++j) {
                if (state[j].name == other) state[j].checked = false;
            }
        }
    }
}

bool IsModeBox(std::string_view name) {
    return std::find(std::begin(kModeBoxes), std::end(kModeBoxes), name) != std::end(kModeBoxes);
}

}  // namespace

bool IsControlEnabled(std::string_view controlName, ModeTicks modes) {
    if (IsModeBox(controlName)) return true;
    if (modes.check || modes.split) return false;
    // The automatic mode keeps its log.
    return !modes.automatic || controlName == "C_o";
}

std::vector<std::string_view> BoxesUntickedBy(std::string_view ticked) {
    std::vector<std::string_view> unticked;
    if (!IsModeBox(ticked)) return unticked;
    for (const std::string_view mode : kModeBoxes) {
        if (mode != ticked) unticked.push_back(mode);
    }
    return unticked;
}

std::vector<ControlState> RestoreFormState(const SavedValueLookup& lookup) {
    std::vector<ControlState> state;
    for (const form::PanelControl& control : form::kPanelControls) {
        ControlState restored{control.name, control.checked, std::u16string(control.text)};
        const std::optional<std::u16string> saved = lookup(control.name);
        if (control.kind == form::ControlKind::CheckBox) {
            restored.text.clear();
            if (saved && (*saved == u"1" || *saved == u"0")) restored.checked = *saved == u"1";
        } else {
            restored.checked = false;
            if (saved && IsSavedFieldText(*saved)) restored.text = *saved;
        }
        state.push_back(std::move(restored));
    }
    UntickExcludedBoxes(state);
    return state;
}

std::vector<std::pair<std::string, std::u16string>> SavedFormValues(const std::vector<ControlState>& state) {
    std::vector<std::pair<std::string, std::u16string>> values;
    for (const ControlState& control : state) {
        const form::PanelControl* layout = form::FindPanelControl(control.name);
        if (layout == nullptr) continue;
        const bool box = layout->kind == form::ControlKind::CheckBox;
        values.emplace_back(std::string(control.name), box ? std::u16string(control.checked ? u"1" : u"0")
                                                           : control.text);
    }
    return values;
}

}  // namespace vemto
