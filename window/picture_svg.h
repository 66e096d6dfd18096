#pragma once
// The loop picture as an SVG document: the layout every face draws
// (picture_view.h), at a width for a browser and as tall as its rows need,
// with each tip as the <title> of its spot. No scripts, no outside resources.

#include <string>
#include <string_view>

#include "window/picture_view.h"

namespace vemto {

// The layout used for SVG files.
inline constexpr int kSvgWidth = 1200;
inline constexpr int kSvgNameWidth = 120;
inline constexpr int kSvgRowHeight = 12;

// The SVG document (UTF-8) of `drawing`, titled `title` (a file name: any text is escaped).
std::string PictureSvg(const PictureDrawing& drawing, std::u16string_view title);

// The SVG of `picture` laid out at kSvgWidth, its words in the current language.
std::string PictureSvgDocument(const LogPicture& picture, std::u16string_view title);

// The SVG's name beside the input: "song.s98.loop.svg" when a loop file was
// written, else "song.s98.svg". `outputBase` is what the loop file's name
// starts with (the input's path).
std::u16string PictureSvgPath(std::u16string_view outputBase, bool loopFileWritten);

// Writes the picture's SVG at `path`, whole or not at all (OutputFile); false
// when it cannot be written.
bool WritePictureSvg(std::u16string_view path, const LogPicture& picture);

}  // namespace vemto
