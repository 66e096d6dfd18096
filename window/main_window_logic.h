#pragma once
// The main window's logic, shared by every face: the reading of the option
// controls, the handling of one dropped file and of a whole drop. A face
// realises WindowControls over its own controls and forwards its drops here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/check/loop_check.h"
#include "engine/formats/s98.h"
#include "engine/split/log_split.h"
#include "engine/search/search_job.h"
#include "engine/support/job_outcome.h"
#include "window/job_words.h"
#include "window/picture_answer.h"

namespace vemto {

// C_s, C_l, C_c, C_o, C_a, C_v, C_k, C_p
enum class OptionBox { Start, Length, Channel, Log, Auto, Rate, Check, Split };
enum class OptionField { Start, Length, Channel };     // E_s, E_l, E_c

struct FileDone;

// What the logic needs of a window. Append (from JobLines) adds a line at the
// end of the list without selecting or scrolling.
class WindowControls : public JobLines {
public:
    virtual bool IsTicked(OptionBox box) const = 0;
    virtual std::u16string FieldText(OptionField field) const = 0;
    // Shows the modal error box and returns when the user has closed it.
    virtual void ShowRefusal(std::u16string_view text, std::u16string_view caption) = 0;
    // Lets every pending window message run, then returns.
    virtual void ProcessPendingMessages() = 0;
    // How many lines the list holds; the logic asks before a file's name line,
    // so that it knows which lines are whose. A face without a list keeps 0.
    virtual int32_t LineCount() const { return 0; }
    // Whether a picture file (SVG) is to be written beside each file searched.
    virtual bool WritesPictureFiles() const { return false; }
    // Whether the check writes the right loop of a file whose loop is wrong (--fix).
    virtual bool FixesLoops() const { return false; }
    // Where the split parts the logs besides where it finds songs (--split-at), in seconds.
    virtual std::vector<double> SplitAt() const { return {}; }
    // After each file's result line: what its job did, for a face that shows
    // more than the lines. Faces that show only the lines leave it.
    virtual void OnFileDone(const FileDone& done) { (void)done; }
    // After a whole drop has been handled (not after a refused one).
    virtual void OnDropDone() {}
};

// One file handled: what its job did and what its picture shows.
struct FileDone {
    std::u16string_view path;
    const JobOutcome& outcome;
    const AutoLoopOutcome* automatic;  // the automatic mode's outcome, null for the ordinary search
    int32_t firstLine;                 // the index of its name line (LineCount before it)
    const PictureAnswer& answer;       // PictureAnswerOf the outcome
    std::u16string_view pictureFile;   // the picture's SVG written beside it (WritesPictureFiles), or empty
    bool pictureFailed;                // the SVG was asked for and could not be written
    const LoopCheckOutcome* check = nullptr;  // the check's outcome, null for the other modes
    const SplitOutcome* split = nullptr;      // the split's outcome, null for the other modes
};

// A window with the loop picture under its list: it keeps each file handled
// (its path and answer, not its picture) and shows the picture of the last
// file of each drop, or of the file whose line the user selects. A face
// realises LineCount and ShowPicture and forwards the list's selection.
class PictureWindowControls : public WindowControls {
public:
    int32_t LineCount() const override = 0;
    // Shows a picture in the panel under the list.
    virtual void ShowPicture(const LogPicture& picture) = 0;

    void OnFileDone(const FileDone& done) override;
    void OnDropDone() override;
    // The line at `line` was selected: shows its file's picture (no change for
    // a line of no file, or of the file shown already).
    void OnLineSelected(int32_t line);

    const ListedFiles& Files() const { return files_; }
    // The file whose picture the panel shows.
    std::optional<size_t> ShownFile() const { return shown_; }

private:
    void ShowFile(size_t index);

    ListedFiles files_;
    std::optional<size_t> shown_;
    bool lastUnshown_ = false;  // a file was added since the last drop ended
};

// The files of one drop, in the order the desktop lists them.
class DroppedFiles {
public:
    virtual ~DroppedFiles() = default;
    virtual int32_t Count() const = 0;
    virtual std::u16string PathAt(int32_t index) const = 0;
};

// Paths already at hand, as a drop (tools and tests that hand files to a window).
class DroppedPaths final : public DroppedFiles {
public:
    explicit DroppedPaths(std::vector<std::u16string> paths) : paths_(std::move(paths)) {}
    int32_t Count() const override { return int32_t(paths_.size()); }
    std::u16string PathAt(int32_t index) const override { return paths_[size_t(index)]; }

private:
    std::vector<std::u16string> paths_;
};

// Either complete settings or the refusal that replaces the search.
struct SettingsOrRefusal {
    std::optional<SearchSettings> settings;
    std::optional<JobOutcome> refusal;  // when there are no settings
};

// Converts a field's text: an optional sign and decimal digits that make a
// signed 32-bit integer give that integer; any other text gives `fallback`.
int32_t ConvertFieldText(std::u16string_view text, int32_t fallback);

// Reads the option controls, each field only when its box is ticked; yields
// the settings or the first refusal.
SettingsOrRefusal ReadSearchSettings(const WindowControls& controls);

// Handles one dropped file: its name line, the search (or refusal), its result line.
JobOutcome ProcessDroppedFile(WindowControls& controls, std::u16string_view path);

struct DropReport {
    bool refused = false;  // no box was ticked: the error box was shown
    int32_t files = 0;     // files handled
    int32_t searched = 0;  // files whose job succeeded (JobOutcome::Succeeded)
};

// Handles a drop: refuses it with the error box when no option box is ticked;
// with C_k ticked checks the files' loops (CheckLoopsInFiles), with C_p
// ticked splits them into songs (SplitLogsInFiles), with C_a
// ticked runs the automatic mode (FindLoopsInFiles), otherwise
// processes pending messages and then each file, in order.
DropReport OnDropFiles(WindowControls& controls, const DroppedFiles& files);

// The automatic mode for each dropped path, in order: a folder stands for the
// logs below it (LogsInFolder); each file gets its name line, the loop search
// (with the search log while C_o is ticked, read for each file) and its result
// line. Pending messages run before each file.
DropReport FindLoopsInFiles(WindowControls& controls, const DroppedFiles& files);

// The check of each dropped path's loop, in order, a folder standing for the
// logs below it: each file gets its name line, the verdict as its result
// line, then a line a finding, the right loop and the file --fix wrote.
DropReport CheckLoopsInFiles(WindowControls& controls, const DroppedFiles& files);

// The split of each dropped log into its songs, in order, a folder standing
// for the logs below it: each log gets its name line, its result line, then a
// line a short sound left out and a line a song. Its picture
// (PictureAnswerOfSplit) marks each song's stretch of the log; with picture
// files asked for it is written beside the log as the check's is.
DropReport SplitLogsInFiles(WindowControls& controls, const DroppedFiles& files);

// Whether a file met inside a dropped folder is a log for the automatic mode:
// its name ends in ".s98", ".vgm" or ".vgz" (in any case) and it is none of vemto's own outputs
// (NAME.NNNN.s98, NAME.loop.s98, NAME.loop.vgm, the split's NAME.s98.NN.s98,
// NAME.vgm.NN.vgm), so that a second run over a folder does not loop its loop
// files or split its songs.
bool IsLogFileName(std::u16string_view fileName);

// The logs below the folder at `path` in name order (FilesInFolderTree, kept
// by IsLogFileName).
std::vector<std::u16string> LogsInFolder(std::u16string_view path);

// The mode boxes' ticks, which decide what the rest of the panel does.
struct ModeTicks {
    bool automatic = false;  // C_a
    bool check = false;      // C_k
    bool split = false;      // C_p
};

// Whether a panel control (by its form name) takes input: while C_a, C_k or
// C_p is ticked the ordinary search's boxes and fields are greyed and ignored.
// The mode boxes stay, so that any mode can be left for another; the
// automatic mode keeps C_o, its log.
bool IsControlEnabled(std::string_view controlName, ModeTicks modes);

// The boxes that ticking the box `ticked` unticks: C_a, C_k
// and C_p exclude one another. None for any other control.
std::vector<std::string_view> BoxesUntickedBy(std::string_view ticked);

// A panel control's state as saved between runs: a box's tick or a field's text.
struct ControlState {
    std::string_view name;  // the form's name, C_s … E_c
    bool checked = false;   // check boxes
    std::u16string text;    // fields
};

// Looks up a saved value by its key; nothing when there is none.
using SavedValueLookup = std::function<std::optional<std::u16string>(std::string_view key)>;

// The panel's state restored from saved values, one entry per panel control in
// form order. A value that is missing or malformed (a box not "1" or "0", a
// field text longer than kMaxSavedFieldLength or holding a control character)
// gives that control's state as the form starts. Of two boxes that exclude
// each other and were both saved ticked, the first in form order stays ticked.
std::vector<ControlState> RestoreFormState(const SavedValueLookup& lookup);

// The key and value to save for each control of `state`.
std::vector<std::pair<std::string, std::u16string>> SavedFormValues(const std::vector<ControlState>& state);

inline constexpr size_t kMaxSavedFieldLength = 32;

}  // namespace vemto
