// refinement/RuleFileChanges.cpp
#include "refinement/RuleFileChanges.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Compares each newly written rule file with the previous one of the same kind. Record turns the
// spans of the new text into Kept entries and pairs them with the kept version in one merge walk:
// numbered rules by ID, the others by rank. For each rule that has no partner or whose bytes
// differ, it emits a RuleChange with its text and file name. LinesAtOffsets then converts all the
// byte offsets to line numbers in one pass per text. Finally the new text and rules replace the
// kept version, so each call compares against the one before it.
std::string IdText(const KalRuleID& id, bool numbered) { return numbered ? id.ToString() : ""; }

}  // namespace

std::vector<int> LinesAtOffsets(const std::string& text, const std::vector<size_t>& offsets) {
  std::vector<int> lines;
  lines.reserve(offsets.size());
  int line = 1;
  size_t at = 0;
  for (size_t offset : offsets) {
    // An offset past the end is clamped to the text's length.
    offset = std::min(offset, text.size());
    // Offsets are sorted; each counts the line ends since the one before.
    if (offset > at) {
      line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                          text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
      at = offset;
    }
    lines.push_back(line);
  }
  return lines;
}

void RuleFileVersions::Record(const std::string& fileName, std::string text,
                              const std::vector<KalRuleCollection::RuleSpan>& spans,
                              std::vector<RuleChange>& changes) {
  std::vector<Kept> rules;
  rules.reserve(spans.size());
  std::vector<const KalRule*> ruleOf;
  ruleOf.reserve(spans.size());
  for (const KalRuleCollection::RuleSpan& span : spans) {
    Kept k;
    k.id = span.rule->GetRuleID();
    // A rule counts as numbered when its rule number is not -1.
    k.numbered = k.id.m_RuleNum != -1;
    k.enabled = span.rule->IsEnabled();
    // A negative begin is clamped to 0, and end is never taken before begin, so the span lengths
    // below cannot wrap around.
    k.begin = static_cast<size_t>(std::max<std::streamoff>(0, span.begin));
    k.end = static_cast<size_t>(std::max<std::streamoff>(span.begin, span.end));
    rules.push_back(k);
    ruleOf.push_back(span.rule);
  }

  // The first call only records the base version.
  if (!m_File.empty()) {
    // Both lists hold the numbered rules in ID order, then the rules without
    // number in the order they were added: one merge walk pairs them.
    struct Pending {
      RuleChange change;
      size_t oldBegin = 0;
      size_t newBegin = 0;
    };
    std::vector<Pending> found;
    // Rules are compared byte for byte, so a difference in spacing alone counts as a change.
    auto same = [&](const Kept& a, const Kept& b) {
      return a.end - a.begin == b.end - b.begin &&
             std::memcmp(m_Text.data() + a.begin, text.data() + b.begin, a.end - a.begin) == 0;
    };
    auto describe = [&](size_t n, const Kept* old) {
      Pending p;
      const Kept& k = rules[n];
      const KalRule* rule = ruleOf[n];
      p.change.lexical = m_fLexical;
      p.change.id = IdText(k.id, k.numbered);
      if (const auto* entry = dynamic_cast<const KalLexiconRule*>(rule))
        p.change.sourceWords = entry->GetSLLexicon();
      p.change.afterFile = fileName;
      p.change.afterText = text.substr(k.begin, k.end - k.begin);
      p.newBegin = k.begin;
      if (old == nullptr) {
        p.change.kind = RuleChange::Added;
        const KalRuleID& parent = rule->GetDesiredParentRuleID();
        // A parent ID is recorded only when it has both a category and a number.
        if (parent.HasCategory() && parent.m_RuleNum != -1) p.change.parentId = parent.ToString();
      } else {
        // Disabled applies only to an enabled rule that is now disabled; any other difference,
        // re-enabling included, is Changed.
        p.change.kind = old->enabled && !k.enabled ? RuleChange::Disabled : RuleChange::Changed;
        p.change.beforeFile = m_File;
        p.change.beforeText = m_Text.substr(old->begin, old->end - old->begin);
        p.oldBegin = old->begin;
      }
      found.push_back(std::move(p));
    };

    size_t o = 0, n = 0;
    size_t oldUnnumbered = 0, newUnnumbered = 0;
    while (n < rules.size()) {
      const Kept& k = rules[n];
      if (!k.numbered) {
        // A rule without number is paired with the one of the same rank.
        while (o < m_Rules.size() && m_Rules[o].numbered) ++o;
        const Kept* old = nullptr;
        // The new rule is paired only while both sides have passed the same number of unnumbered
        // rules; once the old ones run out, the rule is reported as Added.
        if (o < m_Rules.size() && oldUnnumbered == newUnnumbered) {
          old = &m_Rules[o];
          ++o;
          ++oldUnnumbered;
        }
        ++newUnnumbered;
        if (old == nullptr || !same(*old, k)) describe(n, old);
        ++n;
        continue;
      }
      while (o < m_Rules.size() && m_Rules[o].numbered && m_Rules[o].id < k.id) ++o;
      const Kept* old =
          o < m_Rules.size() && m_Rules[o].numbered && m_Rules[o].id == k.id ? &m_Rules[o] : nullptr;
      // An unchanged rule yields nothing.
      if (old == nullptr || !same(*old, k)) describe(n, old);
      if (old != nullptr) ++o;
      ++n;
    }

    // Line numbers, counted once through each text.
    std::vector<size_t> oldOffsets, newOffsets;
    for (const Pending& p : found) {
      if (p.change.kind != RuleChange::Added) oldOffsets.push_back(p.oldBegin);
      newOffsets.push_back(p.newBegin);
    }
    // Sorting lets each text be counted in one pass; lineOf then finds every offset again through
    // lower_bound.
    std::sort(oldOffsets.begin(), oldOffsets.end());
    std::sort(newOffsets.begin(), newOffsets.end());
    const std::vector<int> oldLines = LinesAtOffsets(m_Text, oldOffsets);
    const std::vector<int> newLines = LinesAtOffsets(text, newOffsets);
    auto lineOf = [](const std::vector<size_t>& offsets, const std::vector<int>& lines, size_t at) {
      const auto it = std::lower_bound(offsets.begin(), offsets.end(), at);
      return it == offsets.end() ? 0 : lines[static_cast<size_t>(it - offsets.begin())];
    };
    for (Pending& p : found) {
      if (p.change.kind != RuleChange::Added)
        p.change.beforeLine = lineOf(oldOffsets, oldLines, p.oldBegin);
      p.change.afterLine = lineOf(newOffsets, newLines, p.newBegin);
      changes.push_back(std::move(p.change));
    }
  }

  // The new version replaces the kept one even when nothing differed.
  m_File = fileName;
  m_Text = std::move(text);
  m_Rules = std::move(rules);
}
