#pragma once
// The picture of a log as every face shows it: the window logic's entry
// point that makes the picture of a file, its words in the user's language,
// and its layout in a box of a given size as plain rectangles, lines and text
// with their places, plus the spots that show a tooltip. A face draws what it
// is given and asks HoverTip what lies under the pointer; the SVG writer draws
// the same layout.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/picture/log_picture.h"

namespace vemto {

// The picture of the log at `path` with `answer` drawn on it. A file that
// cannot be read gives the answer on no rows with the Unreadable note.
// The picture is made only here, when asked: nothing else pays for it.
LogPicture PictureOfFile(std::u16string_view path, const PictureAnswer& answer);

// The same from the log's bytes (S98, VGM or VGZ).
inline LogPicture PictureOfBytes(std::span<const uint8_t> bytes, const PictureAnswer& answer) {
    return BuildLogPicture(bytes, answer);
}

// The colours of a drawing, by what they show.
enum class PictureColour : uint8_t {
    Background,
    RowStripe,      // every other row
    Grid,           // axis ticks and grid lines
    Text,
    Note,
    Write,
    Body,           // shading of the first pass
    Replay,         // shading of the stretch after the cut
    Repetition,     // no loop: shading of the repeating music
    Silence,        // no loop: shading after the song's end
    Candidate,
    BestCandidate,
    LoopStart,      // the loop start line
    Cut,            // the cut line
    Break,          // where a repetition broke, the song or the log ended
    Agree,          // seam: marks that agree
    Differ,         // seam: marks that do not
    Seam,           // seam: the line at the seam
};

struct Rgb {
    uint8_t red, green, blue;
};
Rgb ColourOf(PictureColour colour);

// What a drawn piece stands for; the SVG writer names its class by it, and
// tests find the pieces by it.
enum class PieceRole : uint8_t {
    Frame,       // the plot's background
    Stripe,
    GridLine,
    Mark,        // a note or write on an overview row
    Span,        // a shaded stretch
    Moment,      // a line across the rows
    CandidateBar,
    SeamEarlier, // a mark of the close-up: the pass one body earlier
    SeamLater,   // a mark of the close-up: at the seam
    SeamLine,    // the line at the seam
    SeamChannel, // the mark before a seam row whose channel the check found to sound otherwise
    SongLoop,    // a split log: a song's body, from its loop start to its cut
};

// A filled rectangle, a one-pixel line and a line of text, in pixels from the
// box's top left corner. `ms`, where not negative, is the time the piece
// stands for (a mark's start, a moment, a span's start; seam pieces: relative
// to the seam).
struct DrawnRect {
    int x = 0, y = 0, width = 0, height = 0;
    PictureColour colour = PictureColour::Background;
    PieceRole role = PieceRole::Frame;
    int64_t ms = -1;
};

struct DrawnLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    PictureColour colour = PictureColour::Grid;
    PieceRole role = PieceRole::GridLine;
    int64_t ms = -1;
};

enum class TextAlign : uint8_t { Left, Centre, Right };

// One line of text whose box of kPictureTextHeight pixels has its top at y,
// anchored at x by its alignment.
struct DrawnText {
    int x = 0, y = 0;
    TextAlign align = TextAlign::Left;
    PictureColour colour = PictureColour::Text;
    std::u16string text;
};

// A place that shows `tip` while the pointer rests on it.
struct HoverSpot {
    int x = 0, y = 0, width = 0, height = 0;
    std::u16string tip;
};

inline constexpr int kPictureTextHeight = 13;  // the form's list item height: 11 px text

struct PictureDrawing {
    int width = 0;
    int height = 0;
    std::vector<DrawnRect> rects;  // in drawing order
    std::vector<DrawnLine> lines;  // drawn after the rectangles
    std::vector<DrawnText> texts;  // drawn last
    std::vector<HoverSpot> spots;  // later spots lie over earlier ones
};

// How the layout spends its room.
struct PictureBox {
    int width = 0;
    int height = 0;          // 0: as tall as the rows need at `rowHeight` (the SVG)
    int rowHeight = 0;       // 0: the rows share the height the box leaves them
    int nameWidth = 64;      // the column of row names
};

// Lays `picture` out in `box`, its words in the current language.
PictureDrawing DrawPicture(const LogPicture& picture, const PictureBox& box);

// The tip of the spot under (x, y), the latest drawn first; nothing where there is none.
std::optional<std::u16string> HoverTip(const PictureDrawing& drawing, int x, int y);

// The x of `ms` on the overview's time axis of a box `width` wide with names
// `nameWidth` wide, for a log `lengthMs` long.
int OverviewX(uint32_t ms, uint32_t lengthMs, int width, int nameWidth);

}  // namespace vemto
