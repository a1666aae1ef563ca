#pragma once
// What each fuzz target does with one input, shared by the libFuzzer programs (`./tower fuzz`) and
// the corpus replay among the ordinary tests. Each returns an empty string when the input was
// handled as documented (read, or refused with the reader's own error type), else what went
// wrong. A crash, a sanitizer report or an exception of another type is a finding by itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// The saved-game text: read (salvaging form too); a text that reads is written back and must read
// again to the same text.
std::string SavedGameText(std::string_view text);
// The layout text: read; a layout that reads round-trips, is completed cell by cell and has its
// walkable cells searched by the actors' path finding.
std::string LayoutText(std::string_view text);
// The designer data readers: the first byte picks the reader (progression configuration,
// product definition, stacking configuration, app configuration), the rest is the file.
std::string DesignerData(std::string_view input);

// The corpus folder of each target, under fuzz/corpus/.
inline constexpr std::string_view kTargets[] = {"saved_game", "layout", "designer_data"};
std::string Run(std::string_view target, std::string_view input);

}  // namespace fuzz
