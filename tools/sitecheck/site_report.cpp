/*
 * Renders a finished SiteReport as text for a terminal or as one JSON object for a program. Both
 * forms take their per-kind numbers from countByKind and ask counted which kinds to show, so they
 * agree on the same report. They differ in how they treat text from the site: the terminal form
 * passes it through displayText, while the JSON form leaves it to the serializer. Nothing here
 * changes the report or keeps state between calls.
 */
#include "site_report.h"

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/display_text.h"

namespace zentaria {
namespace {

// Each kind's numeric value is its index, so the enum must stay contiguous from 0 and
// problemKindCount must grow with it; a kind past the end would write outside the array.
std::array<std::size_t, problemKindCount> countByKind(const SiteReport& report) {
  std::array<std::size_t, problemKindCount> counts{};
  for (const SiteProblem& problem : report.problems) ++counts[static_cast<std::size_t>(problem.kind)];
  return counts;
}

// The kinds a report counts: a chunk store's only where the manifest names one, so that the report
// of a site without chunks reads as it always has.
bool counted(const SiteReport& report, std::size_t kind) {
  return report.chunkedEntries > 0 || !isChunkKind(static_cast<ProblemKind>(kind));
}

// Formats into a fixed buffer, so a result longer than 511 characters is cut. Text of unbounded
// length, such as paths and messages, is therefore appended by the callers instead. The values go
// through C varargs: each must match its format specifier, and a std::string must be passed as
// c_str().
std::string line(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

// Divides by 1024 until the value drops below it or the units run out: 1572864 becomes 1536, then
// 1.5 with unit 1, giving "1.5 MiB". Past TiB the number just grows, as in "2048.0 TiB".
std::string byteSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static constexpr std::array<const char*, 4> units{"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  for (; value >= 1024 && unit + 1 < units.size(); ++unit) value /= 1024;
  return line("%.1f %s", value, units[unit]);
}

// Everything from the site (paths, its messages, its headers) reaches the publisher's terminal as
// one line of visible text: a terminal's escape sequence or a control character a hostile site
// sends shows as U+FFFD instead of acting on the terminal.
std::string textReport(const SiteReport& report, std::string_view baseURL) {
  std::string text = "site      " + displayText(baseURL) + "\n";
  text += line("entries   %zu\n", report.entries);
  text += line("bytes     %llu (%s)\n", static_cast<unsigned long long>(report.bytes), byteSize(report.bytes).c_str());
  if (report.chunkedEntries > 0) {
    text += line("chunks    %zu in the indexes of %zu entr%s, %s stored\n", report.chunks, report.chunkedEntries,
                 report.chunkedEntries == 1 ? "y" : "ies", byteSize(report.chunkBytes).c_str());
  }
  if (!report.signatureExpires.empty()) text += "signature valid until " + report.signatureExpires + "\n";
  text += line("problems  %zu\n", report.problems.size());
  const auto counts = countByKind(report);
  for (std::size_t k = 0; k < problemKindCount; ++k) {
    if (!counted(report, k)) continue;
    // The name is copied into a std::string because a string_view need not end in the NUL that %s
    // relies on.
    text += line("  %-11s %zu\n", std::string(problemKindName(static_cast<ProblemKind>(k))).c_str(), counts[k]);
  }
  if (!report.problems.empty()) text += "\n";
  for (const SiteProblem& problem : report.problems) {
    if (problem.kind == ProblemKind::Manifest) {
      text += "filelist.json";
    } else {
      text.append("#").append(std::to_string(problem.entry)).append(" ").append(displayText(problem.path));
    }
    text.append(": ").append(problemKindName(problem.kind)).append(": ").append(displayText(problem.message));
    text.append("\n");
  }
  if (!report.warnings.empty()) text += "\n";
  for (const std::string& warning : report.warnings) text.append("warning: ").append(displayText(warning)).append("\n");
  // Only problems decide the closing line; a report with warnings alone still ends as sound.
  text += report.sound()
              ? "\nThe site is sound: every player's sync would succeed.\n"
              : line("\nThe site has %zu problem%s.\n", report.problems.size(), report.problems.size() == 1 ? "" : "s");
  return text;
}

std::string jsonReport(const SiteReport& report, std::string_view baseURL) {
  nlohmann::ordered_json byKind = nlohmann::ordered_json::object();
  const auto counts = countByKind(report);
  for (std::size_t k = 0; k < problemKindCount; ++k) {
    if (counted(report, k)) byKind[problemKindName(static_cast<ProblemKind>(k))] = counts[k];
  }
  nlohmann::ordered_json problems = nlohmann::ordered_json::array();
  for (const SiteProblem& problem : report.problems) {
    const bool ofTheManifest = problem.kind == ProblemKind::Manifest;
    // A manifest problem carries entry 0 too, which is also the first file's index, so null tells
    // them apart.
    problems.push_back({{"entry", ofTheManifest ? nlohmann::ordered_json() : nlohmann::ordered_json(problem.entry)},
                        {"path", problem.path},
                        {"kind", problemKindName(problem.kind)},
                        {"message", problem.message}});
  }
  nlohmann::ordered_json json{{"site", baseURL},
                              {"entries", report.entries},
                              {"bytes", report.bytes},
                              {"sound", report.sound()},
                              {"problems_by_kind", byKind},
                              {"problems", problems},
                              {"warnings", report.warnings}};
  if (report.chunkedEntries > 0) {
    json["chunked_entries"] = report.chunkedEntries;
    json["chunks"] = report.chunks;
    json["chunk_bytes"] = report.chunkBytes;
  }
  if (!report.signatureExpires.empty()) json["signature_expires"] = report.signatureExpires;
  return json.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace zentaria
