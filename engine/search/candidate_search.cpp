#include "engine/search/candidate_search.h"

#include <cassert>
#include <string>

#include "engine/support/c_buffer.h"
#include "engine/support/file_system.h"
#include "engine/support/text.h"

namespace vemto {

namespace {

// The plain scan, used only when the prefix table cannot be allocated.
void ScanDirectly(std::span<const PitchEvent> window, std::span<const PitchEvent> text, MatchSink& sink) {
    const size_t n = window.size();
    for (size_t j = 0; j + n <= text.size(); ++j) {
        size_t i = 0;
        while (i < n && SameWrite(text[j + i], window[i])) ++i;
        if (i == n) sink.OnMatch(int32_t(j));
    }
}

// Knuth-Morris-Pratt: border[i] is the length of the longest proper prefix of
// window[0..i] that is also its suffix.
void ScanWithPrefixTable(std::span<const PitchEvent> window, std::span<const PitchEvent> text,
                         std::span<uint32_t> border, MatchSink& sink) {
    const size_t n = window.size();
    border[0] = 0;
    for (size_t i = 1, k = 0; i < n; ++i) {
        while (k > 0 && !SameWrite(window[i], window[k])) k = border[k - 1];
        if (SameWrite(window[i], window[k])) ++k;
        border[i] = uint32_t(k);
    }
    size_t q = 0;  // entries of the window matched so far
    for (size_t t = 0; t < text.size(); ++t) {
        if (q == 0) {
            // Most positions fail on the first entry: skip them in a tight loop.
            while (t < text.size() && !SameWrite(text[t], window[0])) ++t;
            if (t == text.size()) return;
            q = 1;
        } else {
            while (q > 0 && !SameWrite(text[t], window[q])) q = border[q - 1];
            if (SameWrite(text[t], window[q])) ++q;
        }
        if (q == n) {
            sink.OnMatch(int32_t(t + 1 - n));
            q = border[n - 1];
        }
    }
}

// Writes one candidate file per reported position.
class CandidateWriter final : public MatchSink {
public:
    CandidateWriter(std::u16string_view outputBase, S98Image& image, std::span<const PitchEvent> table,
                    const PitchEvent& cut, SearchEvents& events, CandidateNotes* notes)
        : outputBase_(outputBase), image_(image), table_(table), cut_(cut.offset), cutMs_(cut.timeMs),
          events_(events), notes_(notes), tag_(TakeTagBlock(image)) {}

    void OnMatch(int32_t position) override {
        const PitchEvent& loop = table_[size_t(position)];
        const uint32_t target = loop.offset;
        const std::u16string name = std::u16string(outputBase_) + u"." + DecimalText(number_, 4) + u".s98";
        if (WriteS98LoopFile(name, image_, cut_, target, tag_)) {
            events_.OnCandidateWritten(CandidateFile{name, target, cut_, loop.timeMs, cutMs_});
            if (notes_ != nullptr) notes_->AfterCandidateLine(target, cut_, name);
        }
        ++number_;
    }

    int32_t Count() const { return number_; }

private:
    std::u16string_view outputBase_;
    S98Image& image_;
    std::span<const PitchEvent> table_;
    uint32_t cut_;
    uint32_t cutMs_;
    SearchEvents& events_;
    CandidateNotes* notes_;
    TagBlock tag_;
    int32_t number_ = 0;
};

}  // namespace

void FindLoopCandidates(std::span<const PitchEvent> table, int32_t startIndex, int32_t endIndex, MatchSink& sink) {
    if (startIndex < 0 || endIndex <= startIndex || size_t(endIndex) > table.size()) return;
    const int32_t n = endIndex - startIndex;
    // Strict bound: the last position tried is startIndex - N - 1, so a tried
    // run ends at the latest two entries before the window.
    if (startIndex - n <= 0) return;
    const auto window = table.subspan(size_t(startIndex), size_t(n));
    const auto text = table.first(size_t(startIndex) - 1);
    CBuffer<uint32_t> border;
    if (!border.Allocate(size_t(n))) {
        ScanDirectly(window, text, sink);
        return;
    }
    ScanWithPrefixTable(window, text, border.Span(), sink);
}

int32_t SearchLoopCandidates(std::u16string_view outputBase, S98Image& image, const EventTable& table,
                             int32_t startIndex, int32_t endIndex, SearchEvents& events, CandidateNotes* notes) {
    assert(table.count >= 0 && size_t(table.count) <= table.entries.size());
    assert(startIndex >= 0 && startIndex < endIndex && endIndex < table.count);
    const auto entries = table.entries.first(size_t(table.count));
    if (startIndex < 0 || startIndex >= table.count) return 0;
    const PitchEvent& cut = entries[size_t(startIndex)];
    if (cut.offset >= image.bytes.size()) return 0;  // entries always point inside the image
    CandidateWriter writer(outputBase, image, entries, cut, events, notes);
    FindLoopCandidates(entries, startIndex, endIndex, writer);
    return writer.Count();
}

}  // namespace vemto
