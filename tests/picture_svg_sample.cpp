// Writes the SVG of a looping test log with a note too many just after the
// cut, under a file name full of markup characters, and prints what the
// picture holds so that picture_svg_check.py can find it in the parsed SVG:
//   picture_svg_sample FOLDER
// Output lines: "width W", "name N", "length MS", "moment KIND MS",
// "mark MS" for each mark's start, "differ MS" for each differing seam mark.
#include <cstdio>
#include <filesystem>

#include "engine/support/text.h"
#include "tests/support/picture_log.h"
#include "window/picture_svg.h"

int main(int argc, char** argv) {
    using namespace vemto;
    if (argc != 2) return 2;
    const uint32_t cut = testing::kLoopStartMs + testing::kBodyMs;
    PictureAnswer answer;
    answer.kind = AnswerKind::Loop;
    answer.startMs = testing::kLoopStartMs;
    answer.endMs = cut;
    const LogPicture picture = BuildLogPicture(testing::LoopingLog(cut + 120), answer);
    const std::u16string path = FromUtf8(std::string(argv[1]) + "/<song & \"a\">\x01.s98.loop.svg");
    if (!WritePictureSvg(path, picture)) return 1;
    std::printf("width %d\nname %d\nlength %u\n", kSvgWidth, kSvgNameWidth, picture.lengthMs);
    std::printf("moment loop-start %u\nmoment cut %u\n", answer.startMs, answer.endMs);
    for (const PictureRow& row : picture.rows) {
        for (const PictureMark& mark : row.marks) std::printf("mark %u\n", mark.startMs);
    }
    for (const SeamRow& row : picture.seam->rows) {
        for (const SeamMark& mark : row.later) {
            if (!mark.agrees) std::printf("differ %d\n", mark.startMs);
        }
    }
    return 0;
}
