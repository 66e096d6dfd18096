/*
 * Turns a laid-out drawing into one SVG string by plain concatenation. WritePictureSvg drives the
 * whole path: the log picture is laid out by DrawPicture, each rectangle, line, text and hover
 * spot of the result becomes an element, and the finished string goes to an output file. SVG
 * paints in document order, so the order of the loops in PictureSvg decides what covers what. The
 * helpers keep no state; they turn an enum value, number or text into a fragment ready to paste.
 */
#include "window/picture_svg.h"

#include <cstdio>

#include "engine/support/file_system.h"
#include "engine/support/text.h"

namespace vemto {

namespace {

// Text as XML 1.0 character data or attribute value: markup characters
// escaped; characters XML cannot hold (controls, lone surrogates as a file
// name's undecodable bytes become, U+FFFE/U+FFFF) replaced by U+FFFD.
std::string Escaped(std::u16string_view text) {
    std::u16string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        // A high surrogate with a low one right after it is a real character and is copied as a
        // pair, the extra ++i stepping over its second half; a half that gets past this test
        // stands alone.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            clean += c;
            clean += text[++i];
            continue;
        }
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        clean += (high || low || control || c == 0xFFFE || c == 0xFFFF) ? char16_t(0xFFFD) : c;
    }
    std::string out;
    // Going byte by byte works because the five markup characters are ASCII, and UTF-8 never uses
    // ASCII bytes inside a longer sequence.
    for (const char ch : ToUtf8(clean)) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::string Hex(PictureColour colour) {
    const Rgb rgb = ColourOf(colour);
    // Room for '#', six hex digits and the closing zero: {200, 30, 30} becomes #c81e1e.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
    return text;
}

std::string_view ClassOf(PieceRole role) {
    switch (role) {
        case PieceRole::Frame: return "frame";
        case PieceRole::Stripe: return "stripe";
        case PieceRole::GridLine: return "grid";
        case PieceRole::Mark: return "mark";
        case PieceRole::Span: return "span";
        case PieceRole::Moment: return "moment";
        case PieceRole::CandidateBar: return "candidate";
        case PieceRole::SeamEarlier: return "seam-earlier";
        case PieceRole::SeamLater: return "seam-later";
        case PieceRole::SeamLine: return "seam";
        case PieceRole::SeamChannel: return "seam-channel";
        case PieceRole::SongLoop: return "song-loop";
    }
    return "piece";
}

// Each name starts with a space because it is appended straight to the role's class: a mark in the
// note colour gets the class "mark note". Colours without a name add nothing.
std::string_view ColourClass(PictureColour colour) {
    switch (colour) {
        case PictureColour::Note: return " note";
        case PictureColour::Write: return " write";
        case PictureColour::Body: return " body";
        case PictureColour::Replay: return " replay";
        case PictureColour::Repetition: return " repetition";
        case PictureColour::Silence: return " silence";
        case PictureColour::LoopStart: return " loop-start";
        case PictureColour::Cut: return " cut";
        case PictureColour::Break: return " break";
        case PictureColour::Agree: return " agree";
        case PictureColour::Differ: return " differ";
        case PictureColour::BestCandidate: return " best";
        default: return "";
    }
}

std::string Number(int64_t value) { return std::to_string(value); }

std::string Piece(PieceRole role, PictureColour colour, int64_t ms) {
    std::string out = " class=\"" + std::string(ClassOf(role)) + std::string(ColourClass(colour)) + "\"";
    // An ms of -1 means that the piece has no time, so negative values are left out. Seam marks
    // count from the seam, where -1 is a real time one millisecond before it, so the seam roles
    // named here write theirs whatever the sign.
    if (ms >= 0 || role == PieceRole::SeamEarlier || role == PieceRole::SeamLater || role == PieceRole::SeamLine) {
        out += " data-ms=\"" + Number(ms) + "\"";
    }
    return out;
}

}  // namespace

std::string PictureSvg(const PictureDrawing& drawing, std::u16string_view title) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(drawing.width) + "\" height=\"" +
           Number(drawing.height) + "\" viewBox=\"0 0 " + Number(drawing.width) + " " + Number(drawing.height) +
           "\" font-family=\"Tahoma, IPAPGothic, sans-serif\" font-size=\"11px\">\n";
    svg += "<title>" + Escaped(title) + "</title>\n";
    svg += "<g shape-rendering=\"crispEdges\">\n";
    for (const DrawnRect& r : drawing.rects) {
        svg += "<rect" + Piece(r.role, r.colour, r.ms) + " x=\"" + Number(r.x) + "\" y=\"" + Number(r.y) + "\" width=\"" +
               Number(r.width) + "\" height=\"" + Number(r.height) + "\" fill=\"" + Hex(r.colour) + "\"/>\n";
    }
    for (const DrawnLine& l : drawing.lines) {
        // Centred on the pixel column or row, as the faces draw one-pixel lines.
        svg += "<line" + Piece(l.role, l.colour, l.ms) + " x1=\"" + Number(l.x1) + ".5\" y1=\"" + Number(l.y1) +
               "\" x2=\"" + Number(l.x2) + ".5\" y2=\"" + Number(l.y2) + "\" stroke=\"" + Hex(l.colour) + "\"/>\n";
    }
    svg += "</g>\n";
    for (const DrawnText& t : drawing.texts) {
        const char* anchor = t.align == TextAlign::Left ? "start" : t.align == TextAlign::Centre ? "middle" : "end";
        // The drawing's y is the top of the line of text, whereas SVG places the baseline, hence
        // 10 pixels further down.
        svg += "<text x=\"" + Number(t.x) + "\" y=\"" + Number(t.y + 10) + "\" text-anchor=\"" + anchor + "\" fill=\"" +
               Hex(t.colour) + "\">" + Escaped(t.text) + "</text>\n";
    }
    // The tips: invisible spots over the pieces, each with its <title>.
    svg += "<g fill-opacity=\"0\">\n";
    // Last, so that the spots lie above the pieces and receive the pointer; a fill of zero opacity
    // can still be hit, which no fill at all could not.
    for (const HoverSpot& s : drawing.spots) {
        svg += "<rect class=\"spot\" x=\"" + Number(s.x) + "\" y=\"" + Number(s.y) + "\" width=\"" + Number(s.width) +
               "\" height=\"" + Number(s.height) + "\"><title>" + Escaped(s.tip) + "</title></rect>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

std::string PictureSvgDocument(const LogPicture& picture, std::u16string_view title) {
    // A height of 0 asks the layout for as much height as it needs, so every row is shown at
    // kSvgRowHeight.
    return PictureSvg(DrawPicture(picture, PictureBox{kSvgWidth, 0, kSvgRowHeight, kSvgNameWidth}), title);
}

std::u16string PictureSvgPath(std::u16string_view outputBase, bool loopFileWritten) {
    return std::u16string(outputBase) + (loopFileWritten ? u".loop.svg" : u".svg");
}

bool WritePictureSvg(std::u16string_view path, const LogPicture& picture) {
    const std::string svg = PictureSvgDocument(picture, FileNamePart(path));
    OutputFile file;
    if (!file.Open(path)) return false;
    file.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(svg.data()), svg.size()));
    return file.Commit();
}

}  // namespace vemto
