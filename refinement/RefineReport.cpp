// refinement/RefineReport.cpp
#include "refinement/RefineReport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Indexed by the clamped result, so 0 is "still wrong", 1 "improved" and 2 "fixed", the same order
// as the r0 to r2 style classes.
const char* const kResultNames[] = {"still wrong", "improved", "fixed"};

// Everything up to the opening body tag. The security policy loads nothing from outside and allows
// only the inline style below, so the page runs no script. The classes defined here (r0-r2,
// del/ins/same, regressed, place) are the ones the functions below emit.
const char kHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Refinement report</title>\n<style>\n"
    "body{font:14px/1.45 sans-serif;margin:1.5em auto;max-width:70em;padding:0 1em;"
    "color:#1b1b1b;background:#fff}\n"
    "h1{font-size:1.6em;margin:.2em 0}h2{font-size:1.25em;margin:1.6em 0 .4em;"
    "border-bottom:2px solid #345;padding-bottom:.15em}h3{font-size:1.05em;margin:1em 0 .3em}\n"
    "table{border-collapse:collapse;margin:.4em 0}td,th{border:1px solid #bbb;padding:.2em .6em;"
    "text-align:left;vertical-align:top}th{background:#eef1f5}\n"
    "dl.sentences{display:grid;grid-template-columns:max-content 1fr;gap:.15em 1em;margin:.4em 0}"
    "dl.sentences dt{font-weight:bold}dl.sentences dd{margin:0}\n"
    "section.correction{border:1px solid #ccd;border-radius:4px;padding:.2em 1em .8em;"
    "margin:1em 0}\n"
    "section.action{border-left:4px solid #9ab;padding-left:.8em;margin:.8em 0}\n"
    "section.refinement{background:#f7f8fa;border:1px solid #dde;padding:.3em .8em;"
    "margin:.6em 0}\n"
    "code,.diff{font-family:monospace}\n"
    ".diff{background:#fff;border:1px solid #ddd;padding:.4em;overflow-x:auto;margin:.3em 0;"
    "white-space:pre}\n"
    ".del{background:#fdd;color:#900}.ins{background:#dfd;color:#060}.same{color:#555}\n"
    ".r2{color:#060;font-weight:bold}.r1{color:#a60;font-weight:bold}"
    ".r0{color:#a00;font-weight:bold}\n"
    ".regressed{color:#fff;background:#b00;padding:0 .3em;border-radius:3px}\n"
    ".place{color:#555;font-size:.92em}\n"
    "</style>\n</head>\n<body>\n";

// Clamping keeps any out-of-range result on a defined class: -1 gives "r0" and 5 gives "r2".
std::string ResultClass(int result) {
  return "r" + std::to_string(std::clamp(result, 0, 2));
}

// The same clamp as ResultClass keeps the index inside the three names.
std::string ResultName(int result) { return kResultNames[std::clamp(result, 0, 2)]; }

// Splits at newlines with getline. A trailing newline adds no empty last line, so "a\nb\n" gives
// {"a", "b"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Place(const std::string& file, int line) {
  return file + ", line " + std::to_string(line);
}

// Counts from 1, like the visible heading: correction 0 gets id "c1". Refinement anchors keep
// their number as given. Both serve as element ids and as "#" link targets.
std::string CorrectionAnchor(int n) { return "c" + std::to_string(n + 1); }
std::string RefinementAnchor(int n) { return "r" + std::to_string(n); }

// Rule IDs in the order of the files: by category name, then number.
struct RuleOrder {
  // Splits "NP,12" into {"NP", 12}, so "NP,9" sorts before "NP,10", unlike plain string order. An
  // id without a comma gets -1 and sorts before the numbered ids of the same name.
  static std::pair<std::string, long> Split(const std::string& id) {
    const size_t comma = id.find(',');
    if (comma == std::string::npos) return {id, -1};
    return {id.substr(0, comma), std::strtol(id.c_str() + comma + 1, nullptr, 10)};
  }
};

// The list starts at 0, so each item number is the translation's zero-based index.
std::string TranslationList(const std::vector<std::string>& translations) {
  if (translations.empty()) return "<p><em>no complete translation</em></p>\n";
  std::string out = "<ol start=\"0\">\n";
  for (const std::string& t : translations) out += "<li>" + RefineReport::Escape(t) + "</li>\n";
  return out + "</ol>\n";
}

}  // namespace

// The cast to unsigned char keeps isspace defined for bytes above 127, such as those in UTF-8
// text.
std::string RefineReport::TrimRight(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Replaces the five characters that are special in HTML text and quoted attributes. Every other
// byte passes through unchanged, so multibyte UTF-8 survives.
std::string RefineReport::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Returns one div per line, classed same, del or ins and prefixed " ", "-" or "+", for placing
// inside a .diff block.
std::string RefineReport::LineDiff(const std::string& before, const std::string& after) {
  const std::vector<std::string> a = Lines(before), b = Lines(after);
  // Longest common subsequence of the lines; rule texts are short.
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  // Filled from the ends: common[i][j] is the length of the longest common subsequence of a[i..]
  // and b[j..]. The extra zero row and column are the base case. Memory is
  // (a.size()+1)*(b.size()+1) ints.
  for (size_t i = a.size(); i-- > 0;)
    for (size_t j = b.size(); j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                  : std::max(common[i + 1][j], common[i][j + 1]);
  std::string out;
  size_t i = 0, j = 0;
  auto line = [&](const char* cls, const char* mark, const std::string& text) {
    out += std::string("<div class=\"") + cls + "\">" + mark + " " + Escape(text) + "</div>";
  };
  // Equal lines are kept. Otherwise a line of `before` is dropped when dropping it keeps at least
  // as long a common tail; on a tie the deletion wins, so a replaced line shows "-" before "+".
  // Example: {"x","y"} to {"x","z"}: same x, then common[2][1]=0 >= common[1][2]=0 gives del y,
  // then ins z.
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      line("same", " ", a[i]);
      ++i;
      ++j;
    } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
      line("del", "-", a[i++]);
    } else {
      line("ins", "+", b[j++]);
    }
  }
  return out;
}

// Records the log under n for the links written later by AddRefinement and RenderHead. The section
// opened here stays open until EndCorrection or RenderTail closes it.
void RefineReport::BeginCorrection(int n, const std::string& log, const std::string& SL,
                                   const std::string& TL, const std::string& CTL,
                                   const std::vector<std::string>& actions) {
  // Counts calls, which the summary shows against m_nCorrections.
  ++m_nCorrectionsSeen;
  m_LogOf[n] = log;
  std::string& b = m_Body;
  b += "<section class=\"correction\" id=\"" + CorrectionAnchor(n) + "\">\n<h2>Correction " +
       std::to_string(n + 1) + ": " + Escape(log) + "</h2>\n<dl class=\"sentences\">\n" +
       "<dt>Source sentence</dt><dd>" + Escape(TrimRight(SL)) + "</dd>\n" +
       "<dt>Machine translation</dt><dd>" + Escape(TrimRight(TL)) + "</dd>\n" +
       "<dt>Correction</dt><dd>" + Escape(TrimRight(CTL)) + "</dd>\n</dl>\n";
  if (actions.empty()) {
    b += "<p>The log holds no actions.</p>\n";
  } else {
    b += "<p>Actions:</p>\n<ol>\n";
    for (const std::string& a : actions) b += "<li>" + Escape(a) + "</li>\n";
    b += "</ol>\n";
  }
  // Every opened section is counted, so the closing functions know how many close tags are owed.
  ++m_nOpen;
}

// The id, e.g. "c1-a2", nests inside the correction's section and, like it, stays open.
void RefineReport::BeginAction(int n, int action, const std::string& description) {
  ++m_nActionsSeen;
  m_Body += "<section class=\"action\" id=\"" + CorrectionAnchor(n) + "-a" +
            std::to_string(action) + "\">\n<h3>Action " + std::to_string(action) + ": " +
            Escape(description) + "</h3>\n";
  ++m_nOpen;
}

// Goes into whichever section is innermost at the time of the call.
void RefineReport::AddNote(const std::string& text) { m_Body += "<p>" + Escape(text) + "</p>\n"; }

// Closes only the innermost open section. With none open it writes nothing, so the counter never
// goes below zero.
void RefineReport::EndAction() {
  if (m_nOpen == 0) return;
  m_Body += "</section>\n";
  --m_nOpen;
}

// Closes every open section, including an action that EndAction never closed.
void RefineReport::EndCorrection() {
  while (m_nOpen > 0) {
    m_Body += "</section>\n";
    --m_nOpen;
  }
}

// Writes a complete, self-closed section inside the current open one. It also counts the result
// and records rule rows and regressions for the summary that RenderHead builds.
void RefineReport::AddRefinement(const Refinement& r, const RegressionCheck& check) {
  ++m_nRefinements;
  // Clamped like ResultName, so a result outside 0..2 is counted as 0 or 2.
  ++m_nResults[std::clamp(r.result, 0, 2)];
  const std::string anchor = RefinementAnchor(r.number);
  std::string& b = m_Body;
  b += "<section class=\"refinement\" id=\"" + anchor + "\">\n<h3>Refinement " +
       std::to_string(r.number) + " (rule files version " + std::to_string(r.version) +
       ")</h3>\n<p><strong>Refinement taken:</strong> " + Escape(r.taken) + "</p>\n";
  if (!r.files.empty()) {
    b += "<p>Written:";
    for (size_t i = 0; i < r.files.size(); ++i)
      b += std::string(i ? "," : "") + " <code>" + Escape(r.files[i]) + "</code>";
    b += "</p>\n";
  }
  if (r.changes.empty()) {
    b += "<p>The rules the engine loaded are the same as before.</p>\n";
  } else {
    b += "<p>Rules changed:</p>\n";
    for (const RuleChange& c : r.changes) {
      const std::string id = c.id.empty() ? std::string("(rule without number)") : c.id;
      b += "<div class=\"rule\"><strong>" + Escape(id) + "</strong> ";
      switch (c.kind) {
        case RuleChange::Added:
          b += "added" + (c.parentId.empty() ? std::string() : ", copied from " + Escape(c.parentId));
          break;
        case RuleChange::Changed: b += "changed"; break;
        case RuleChange::Disabled: b += "disabled"; break;
      }
      b += " <span class=\"place\">";
      // An added rule has no earlier place, so only its new place is shown.
      if (c.kind != RuleChange::Added)
        b += "before: " + Escape(Place(c.beforeFile, c.beforeLine)) + "; ";
      b += "after: " + Escape(Place(c.afterFile, c.afterLine)) + "</span>\n<div class=\"diff\">" +
           LineDiff(c.beforeText, c.afterText) + "</div></div>\n";

      // A rule without an id is shown above but has no key for the rules table.
      if (c.id.empty()) continue;
      // One row per id. A rule touched by several refinements keeps its latest place and gains one
      // link per change.
      RuleRow& row = m_Rules[c.id];
      row.where = Place(c.afterFile, c.afterLine);
      const char* what = c.kind == RuleChange::Added      ? "made"
                         : c.kind == RuleChange::Disabled ? "disabled"
                                                          : "changed";
      row.by.push_back("<a href=\"#" + anchor + "\">" + what + " by refinement " +
                       std::to_string(r.number) + "</a> for <a href=\"#" +
                       CorrectionAnchor(r.correction) + "\">" +
                       Escape(m_LogOf.count(r.correction) ? m_LogOf[r.correction] : "") +
                       "</a>, action " + std::to_string(r.action) + ": " + Escape(r.taken));
    }
  }
  b += "<p>Translations before:</p>\n" + TranslationList(r.before) +
       "<p>Translations after:</p>\n" + TranslationList(r.after);
  b += "<p>Result: <span class=\"" + ResultClass(r.result) + "\">" + std::to_string(r.result) +
       " (" + ResultName(r.result) + ")</span> &mdash; " + Escape(r.message) + "</p>\n";
  b += "<p>Regression check: " + std::to_string(r.translated) +
       " earlier corrections translated again; fixed " + std::to_string(r.counts.fixed) +
       ", improved " + std::to_string(r.counts.improved) + ", still wrong " +
       std::to_string(r.counts.stillWrong) + ", regressed " + std::to_string(r.counts.regressed) +
       ".</p>\n";
  if (r.regressions.empty()) {
    b += "<p>Regressions caused: none.</p>\n";
  } else {
    b += "<p>Regressions caused:</p>\n<ul>\n";
    for (int n : r.regressions) {
      // A null result from Get leaves the log and sentence empty and shows "no complete
      // translation".
      const RegressionCheck::Correction* c = check.Get(n);
      b += "<li><span class=\"regressed\">regressed</span> <a href=\"#" + CorrectionAnchor(n) +
           "\">correction " + std::to_string(n + 1) + ": " + Escape(c ? c->log : "") +
           "</a> &ldquo;" + Escape(TrimRight(c ? c->SL : "")) + "&rdquo;, now translated:\n" +
           TranslationList(c ? c->translations : std::vector<std::string>()) + "</li>\n";
      // Each pair (correction, refinement) is listed again in the summary.
      m_vRegressions.push_back({n, r.number});
    }
    b += "</ul>\n";
  }
  b += "</section>\n";
}

// Builds the whole page in memory. Write streams the same three pieces instead.
std::string RefineReport::Render() const { return RenderHead() + m_Body + RenderTail(); }

// Closes sections still open, then the "corrections" section that RenderHead opens. Because of
// this the page is well formed even when rendered in the middle of a correction.
std::string RefineReport::RenderTail() const {
  std::string out;
  for (int i = 0; i < m_nOpen; ++i) out += "</section>\n";
  return out + "</section>\n</body>\n</html>\n";
}

// Built from the counters as they stand at the call, so a report written mid-run shows progress so
// far.
std::string RefineReport::RenderHead() const {
  std::string out = kHead;
  out += "<h1>Refinement report</h1>\n<section id=\"summary\">\n<h2>Summary</h2>\n<table>\n";
  auto row = [&](const std::string& name, const std::string& value) {
    out += "<tr><th>" + name + "</th><td>" + value + "</td></tr>\n";
  };
  row("Corrections", std::to_string(m_nCorrectionsSeen) + " of " + std::to_string(m_nCorrections) +
                         " processed");
  row("Actions", std::to_string(m_nActionsSeen) + " of " + std::to_string(m_nActions) +
                     " processed");
  row("Refinements", std::to_string(m_nRefinements));
  row("Results 2 / 1 / 0", std::to_string(m_nResults[2]) + " / " + std::to_string(m_nResults[1]) +
                               " / " + std::to_string(m_nResults[0]));
  row("Corrections now", "fixed " + std::to_string(m_Counts.fixed) + ", improved " +
                             std::to_string(m_Counts.improved) + ", still wrong " +
                             std::to_string(m_Counts.stillWrong) + ", regressed " +
                             std::to_string(m_Counts.regressed));
  row("Regressions", std::to_string(m_vRegressions.size()));
  out += "</table>\n";
  if (!m_vRegressions.empty()) {
    out += "<ul class=\"regressions\">\n";
    for (const auto& [n, by] : m_vRegressions) {
      auto log = m_LogOf.find(n);
      out += "<li><a href=\"#" + CorrectionAnchor(n) + "\">correction " + std::to_string(n + 1) +
             ": " + Escape(log != m_LogOf.end() ? log->second : "") +
             "</a> regressed after <a href=\"#" + RefinementAnchor(by) + "\">refinement " +
             std::to_string(by) + "</a></li>\n";
    }
    out += "</ul>\n";
  }
  out += "</section>\n<section id=\"rules\">\n<h2>Rules made or changed by the run</h2>\n";
  if (m_Rules.empty()) {
    out += "<p>None: the rule files are as given.</p>\n";
  } else {
    // Sorts pointers to the map entries rather than copies of the rows. The map's own order is
    // plain string order, which RuleOrder replaces.
    std::vector<const std::pair<const std::string, RuleRow>*> rows;
    for (const auto& entry : m_Rules) rows.push_back(&entry);
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
      return RuleOrder::Split(a->first) < RuleOrder::Split(b->first);
    });
    out += "<table>\n<tr><th>Rule</th><th>In the latest files</th><th>Made and changed by</th></tr>\n";
    for (const auto* entry : rows) {
      out += "<tr><td>" + Escape(entry->first) + "</td><td class=\"place\">" +
             Escape(entry->second.where) + "</td><td>";
      for (size_t i = 0; i < entry->second.by.size(); ++i)
        out += std::string(i ? "<br>\n" : "") + entry->second.by[i];
      out += "</td></tr>\n";
    }
    out += "</table>\n";
  }
  out += "</section>\n<section id=\"corrections\">\n<h2>Corrections</h2>\n";
  return out;
}

bool RefineReport::Write() const {
  // Writes to "<name>.part" first, so the report at m_FileName is replaced only by a completely
  // written file.
  const std::string part = m_FileName + ".part";
  // The sections of the corrections, the bulk of the page, are written from
  // where they are kept rather than copied into one page first.
  const std::string head = RenderHead(), tail = RenderTail();
  // Cleared so a stale errno is not reported; if nothing sets it, "write error" is shown instead.
  errno = 0;
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  if (file) {
    for (const std::string* piece : {&head, &m_Body, &tail})
      file.write(piece->data(), static_cast<std::streamsize>(piece->size()));
    file.close();
  }
  // The stream's state after close reflects failures to open, write or close.
  bool written = static_cast<bool>(file);
  if (written && std::rename(part.c_str(), m_FileName.c_str()) != 0) written = false;
  if (!written) {
    // Read before remove, which may itself change errno.
    const int error = errno;
    std::remove(part.c_str());
    // Only the first failure is reported; later ones just return false.
    if (m_fWriteFailed) return false;
    m_fWriteFailed = true;
    std::cout.flush();
    std::cerr << "Cannot write the refinement report \"" << m_FileName
              << "\": " << (error != 0 ? std::strerror(error) : "write error") << "\n";
  }
  return written;
}
