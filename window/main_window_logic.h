#pragma once
// The main window's logic, shared by every face: the reading of the option
// controls, the handling of one dropped file and of a whole drop. A face
// realises WindowControls over its own controls and forwards its drops here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/s98.h"
#include "engine/search_job.h"

namespace vemto {

enum class OptionBox { Start, Length, Channel, Log };  // C_s, C_l, C_c, C_o
enum class OptionField { Start, Length, Channel };     // E_s, E_l, E_c

// What the logic needs of a window. Append (from ResultList) adds a line at the
// end of the list without selecting or scrolling.
class WindowControls : public ResultList {
public:
    virtual bool IsTicked(OptionBox box) const = 0;
    virtual std::u16string FieldText(OptionField field) const = 0;
    // Shows the modal error box and returns when the user has closed it.
    virtual void ShowRefusal(std::u16string_view text, std::u16string_view caption) = 0;
    // Lets every pending window message run, then returns.
    virtual void ProcessPendingMessages() = 0;
    // Whether each candidate is rated after its line (the command's -v; the windows have no such box).
    virtual bool RatesCandidates() const { return false; }
};

// The files of one drop, in the order the desktop lists them.
class DroppedFiles {
public:
    virtual ~DroppedFiles() = default;
    virtual int32_t Count() const = 0;
    virtual std::u16string PathAt(int32_t index) const = 0;
};

// Either complete settings or the refusal text that replaces the search.
struct SettingsOrRefusal {
    std::optional<SearchSettings> settings;
    std::u16string refusal;
};

// Converts a field's text: an optional sign and decimal digits that make a
// signed 32-bit integer give that integer; any other text gives `fallback`.
int32_t ConvertFieldText(std::u16string_view text, int32_t fallback);

// Reads the option controls, each field only when its box is ticked; yields
// the settings or the first refusal.
SettingsOrRefusal ReadSearchSettings(const WindowControls& controls);

// Handles one dropped file: its name line, the search (or refusal), its result line.
SearchResult ProcessDroppedFile(WindowControls& controls, std::u16string_view path);

struct DropReport {
    bool refused = false;  // no box was ticked: the error box was shown
    int32_t files = 0;     // files handled
    int32_t searched = 0;  // files whose candidate search ran
};

// Handles a drop: refuses it with the error box when no option box is ticked,
// otherwise processes pending messages and then each file, in order.
DropReport OnDropFiles(WindowControls& controls, const DroppedFiles& files);

// The automatic mode for each file, in order: its name line, the loop search
// (with the search log when `writeLog`), its result line. No box is read.
DropReport FindLoopsInFiles(WindowControls& controls, const DroppedFiles& files, bool writeLog);

}  // namespace vemto
