// transfer/engine/TRule.cpp
// Rule text and parse-group matching.
#include "transfer/engine/TRule.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <sstream>

#include "transfer/engine/TransferEngine.h"

namespace {

// Every text getter goes through this one printer, so the parse text, the group key and the file
// text all compare the same printed form of a block.
std::string printed(const UKernel::_EBlockBase& block) {
  std::ostringstream os;
  block.print(os);
  return os.str();
}

// Bytes of 128 and above count as name characters, so a UTF-8 letter next to X1 makes the X1 part
// of a longer name and it is not renamed; '-' and '*' likewise.
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '*' ||
         static_cast<unsigned char>(c) >= 128;
}

// The kernel names every register X + number. Registers 0..m are the
// target registers Y0..Ym; in the transfer group the registers after them
// are the source registers X0..Xn. Only whole names are rewritten (X1 is not
// part of X12, nor of AX1).
std::string renameRegisters(const std::string& text, unsigned m, bool transfer) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A register name must start after a non-name character and have a digit right after the X; a
    // lone "X" or the X of "AX1" is copied one byte at a time.
    const bool startsName = c == 'X' && (i == 0 || !isNameChar(text[i - 1])) &&
                            i + 1 < text.size() &&
                            std::isdigit(static_cast<unsigned char>(text[i + 1]));
    if (!startsName) {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // A name such as "X12a" is copied whole, and the scan goes on after its digits, so they are
    // not scanned again as a new name.
    if (j < text.size() && isNameChar(text[j])) {  // part of a longer name
      out.append(text, i, j - i);
      i = j;
      continue;
    }
    const std::string digits = text.substr(i + 1, j - i - 1);
    // Register numbers of real rules are small; a longer run of digits is
    // never a register of this rule and is kept as it is.
    const unsigned long k = digits.size() > 9 ? ~0ul : std::stoul(digits);
    // With m = 2 in the transfer group, X1 becomes Y1 and X4 becomes X1 (4 − 2 − 1); outside the
    // transfer group X4 stays X4. The digits are kept as written, so "X01" becomes "Y01".
    if (k <= m)
      out += "Y" + digits;
    else if (transfer && k != ~0ul)
      out += "X" + std::to_string(k - m - 1);
    else
      out.append(text, i, j - i);
    i = j;
  }
  return out;
}

// A block as group text: its outer parentheses removed; `lead` in place of
// the opening one. An empty block, "()", is returned unchanged.
std::string innerText(const std::string& text, const char* lead) {
  // Texts of two characters or fewer, "()" among them, are returned unchanged; "(a b)" with lead "
  // " gives " a b".
  if (text.size() <= 2) return text;
  return lead + text.substr(1, text.size() - 2);
}

// A word between double quotes, with the two characters the reader
// unescapes escaped again.
std::string quoted(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    // Only '"' and '\' get a backslash; every other byte, UTF-8 included, is copied as it is.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

// Parse registers are not renamed: the parse group keeps the kernel's X numbering.
std::string TRule::getParseEquations() const { return innerText(printed(parseeb), " "); }

std::string TRule::getTransferEquations() const {
  return innerText(renameRegisters(printed(transfereb), tgt_rhs_total, true), "");
}

std::string TRule::getGenerationEquations() const {
  return innerText(renameRegisters(printed(geneb), tgt_rhs_total, false), "");
}

std::string TRule::getFillEquations() const {
  return innerText(renameRegisters(printed(filleb), tgt_rhs_total, false), "");
}

std::string TRule::getConstraintEquations() const {
  return innerText(renameRegisters(printed(constrainteb), tgt_rhs_total, false), "");
}

// Target groups number registers from 0 to tgt_rhs_total, so the rename always uses that count.
std::string TRule::equationText(const UKernel::_EBlockBase& block, bool targetSide,
                                bool transferGroup) const {
  if (!targetSide) return printed(block);
  return renameRegisters(printed(block), tgt_rhs_total, transferGroup);
}

// computeGroupKey hashes parsetext, so the text must be stored before the key is computed;
// otherwise the key would hash the old text.
void TRule::setParseText() {
  parsetext = printed(parseeb);
  groupkey = computeGroupKey();
  keyset = true;
}

// For a phrase rule, an index past the end of xyalign counts as not a word, and so does any
// alignment other than -1.
bool TRule::isSourceWord(unsigned i) const {
  if (type != PHRASE) return true;
  return i < xyalign.size() && xyalign[i] == -1;
}

bool TRule::isTargetWord(unsigned j) const {
  if (type != PHRASE) return true;
  return j < yxalign.size() && yxalign[j] == -1;
}

std::ostream& operator<<(std::ostream& os, const TRule& r) {
  const bool lexical = r.type != TRule::PHRASE;
  os << '{' << r.rulename << ',' << r.ruleindex << "}\n";
  // " |: " marks a lexical rule and " : " a phrase rule.
  os << r.src_lhs << "::" << r.tgt_lhs << (lexical ? " |: " : " : ") << '[';
  for (unsigned i = 0; i < r.src_rhs.size(); ++i) {
    const std::string& e = r.src_rhs[i];
    if (!r.isSourceWord(i))
      os << e;
    else if (!lexical && e.compare(0, 4, "LIT-") == 0)
      os << quoted(e.substr(4));
    else
      os << quoted(e);
    if (i + 1 < r.src_rhs.size()) os << ' ';
    // Skip codes print as follows: 1 gives "#", 1000 gives "##", n of 2 or more gives "#n", and 0
    // or a negative value prints nothing.
    const int skip = i < r.skips.size() ? r.skips[i] : 0;
    if (skip == 1)
      os << "# ";
    else if (skip == 1000)
      os << "## ";
    else if (skip >= 2)
      os << '#' << skip << ' ';
  }
  os << "] -> [";
  for (unsigned j = 0; j < r.tgt_rhs.size(); ++j) {
    if (j) os << ' ';
    const std::string& e = r.tgt_rhs[j];
    // An empty target element is quoted even when it is a category, so that it still shows up as
    // "".
    os << (r.isTargetWord(j) || e.empty() ? quoted(e) : e);
  }
  os << "]\n(\n; Correspondences\n";
  for (unsigned i = 0; i < r.xyalign.size(); ++i) {
    const int j = r.xyalign[i];
    // Correspondences are written from 1; a negative or out-of-range alignment writes no line.
    if (j >= 0 && static_cast<unsigned>(j) < r.tgt_rhs.size())
      os << " (X" << i + 1 << "::Y" << j + 1 << ")\n";
  }
  if (r.score != -10) os << " (*score* " << r.score << ")\n";
  const struct {
    const char* header;
    const UKernel::EBlockMain& block;
    bool isTransfer;
  } groups[] = {{"; Parse", r.parseeb, false},
                {"; Transfer", r.transfereb, true},
                {"; Generation", r.geneb, false},
                {"; Feature filling", r.filleb, false},
                {"; Constraints", r.constrainteb, false}};
  for (const auto& g : groups) {
    // A group with no blocks and no equation is left out. Only the parse group is printed without
    // renaming its registers.
    if (g.block.numBlocks() == 0 && !g.block.readEquation()) continue;
    std::string text = printed(g.block);
    if (&g.block != &r.parseeb) text = renameRegisters(text, r.tgt_rhs_total, g.isTransfer);
    os << g.header << '\n' << innerText(text, " ") << '\n';
  }
  return os << ")\n";
}

// A new group takes its score from its one member.
ParseGroup::ParseGroup(const TRule& rule, unsigned number)
    : src_lhs(rule.src_lhs),
      src_rhs_total(rule.src_rhs_total),
      src_rhs(rule.src_rhs),
      skips(rule.skips),
      type(rule.type),
      score(rule.score),
      trules{number} {}

bool ParseGroup::match(const TRule& rule, const TransferEngine& engine) const {
  // The cheap side comparison comes first. A group whose first member is out of range or null
  // never matches.
  if (rule.src_lhs != src_lhs || rule.src_rhs != src_rhs || rule.skips != skips) return false;
  if (trules.empty() || trules.front() >= engine.rules.size() || !engine.rules[trules.front()])
    return false;
  return rule.parseText() == engine.rules[trules.front()]->parseText();
}

std::size_t ParseGroup::key(const TRule& rule) { return rule.groupKey(); }

std::size_t TRule::computeGroupKey() const {
  const TRule& rule = *this;
  std::size_t h = std::hash<std::string>()(rule.src_lhs);
  // This is the hash_combine mix with the 64-bit golden-ratio constant. Sizes are mixed in before
  // the elements, so the same strings split differently into elements give different keys.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(rule.src_rhs.size());
  for (const std::string& e : rule.src_rhs) mix(std::hash<std::string>()(e));
  mix(rule.skips.size());
  for (int skip : rule.skips) mix(std::hash<int>()(skip));
  mix(std::hash<std::string>()(rule.parseText()));
  return h;
}
