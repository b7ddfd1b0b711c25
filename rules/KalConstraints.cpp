// rules/KalConstraints.cpp
#include "rules/KalConstraints.h"

#include <sstream>

#include "rules/KalRuleUtils.h"

// Each table is indexed by its enumeration: m_vszETypes[ETYPE_OVERWRITE] is "<=". An unlisted word
// makes Lookup return -1, which is the NONE member of each enumeration.
const std::vector<std::string> KalConstraint::m_vszETypes = {"=", "=c", "==", "<="};
const std::vector<std::string> KalConstraint::m_vszLOTypes = {"*OR*", "*NOT*", "*DEFINED*",
                                                              "*UNDEFINE*"};
const std::vector<std::string> KalConstraint::m_vszSTypes = {"x", "y"};

namespace {

// Linear search that returns the index of `text` or -1. Callers cast the result straight to an
// enumeration, so -1 becomes its NONE member.
int Lookup(const std::vector<std::string>& table, const std::string& text) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == text) return static_cast<int>(i);
  return -1;
}

// A path word is x or y, in either case, followed by a digit. "y2" and "X10" qualify; "yes" and
// "x" do not.
bool IsPathWord(const std::string& w) {
  return w.size() >= 2 && (w[0] == 'x' || w[0] == 'X' || w[0] == 'y' || w[0] == 'Y') &&
         w[1] >= '0' && w[1] <= '9';
}

// Position of the first blank-delimited word at or after `pos`; sets *end to
// just after it. False when only white space is left.
bool NextWord(const std::string& text, size_t pos, size_t* begin, size_t* end) {
  while (pos < text.size() && KalRuleUtils::IsSpace(text[pos])) ++pos;
  if (pos >= text.size()) return false;
  *begin = pos;
  while (pos < text.size() && !KalRuleUtils::IsSpace(text[pos])) ++pos;
  *end = pos;
  return true;
}

// `text` up to its first ';' outside quoted words.
std::string CutComment(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ';') return text.substr(0, i);
    // A quoted word is skipped whole by SkipOpaque, so a ';' inside it is kept. When SkipOpaque
    // does not advance, one character is stepped over.
    size_t next = KalRuleUtils::SkipOpaque(text, i);
    i = next == i ? i + 1 : next;
  }
  return text;
}

// Kept equation text on one line: comments removed and each run of white
// space outside quoted words made a single blank.
std::string OneLine(const std::string& text) {
  // Quoted spans are copied unchanged by the loop below, so white space inside them survives.
  // Example: "(y1  num)\t=  sg" becomes "(y1 num) = sg".
  std::string stripped = KalRuleUtils::Trim(KalRuleUtils::StripComments(text));
  std::string out;
  size_t i = 0;
  while (i < stripped.size()) {
    size_t next = KalRuleUtils::SkipOpaque(stripped, i);
    if (next != i) {
      out.append(stripped, i, next - i);
      i = next;
    } else if (KalRuleUtils::IsSpace(stripped[i])) {
      while (i < stripped.size() && KalRuleUtils::IsSpace(stripped[i])) ++i;
      out += ' ';
    } else {
      out += stripped[i++];
    }
  }
  return out;
}

// Renumbers every Y register that starts a token outside quoted words.
std::string RenumberYRegisters(const std::string& text, const std::function<int(int)>& map) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t next = KalRuleUtils::SkipOpaque(text, i);
    if (next != i) {
      out.append(text, i, next - i);
      i = next;
      continue;
    }
    char c = text[i];
    // A register counts only at a token start: at the beginning, or after white space, a
    // parenthesis or a colon. So "key3" is left alone. With map p to p+1, "(y2 agr)" becomes "(y3
    // agr)".
    bool tokenStart = i == 0 || KalRuleUtils::IsSpace(text[i - 1]) || text[i - 1] == '(' ||
                      text[i - 1] == ')' || text[i - 1] == ':';
    if (tokenStart && (c == 'y' || c == 'Y') && i + 1 < text.size() && text[i + 1] >= '0' &&
        text[i + 1] <= '9') {
      size_t end = i + 1;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      out += c;
      out += std::to_string(map(KalRuleUtils::Atoi(text.substr(i + 1, end - i - 1))));
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

// Every enumeration goes back to its -1 NONE member and each position to -1. A side that is never
// read therefore has no path, and AppendPath writes nothing for it.
void KalConstraint::Reset() {
  m_CType = CTYPE_NONE;
  m_EType = ETYPE_NONE;
  m_STypeLHS = SENTENCE_TYPE_NONE;
  m_STypeRHS = SENTENCE_TYPE_NONE;
  m_szFeatureLHS.clear();
  m_szFeatureRHS.clear();
  m_vszValues.clear();
  m_LOType = LO_TYPE_NONE;
  m_iPosLHS = -1;
  m_iPosRHS = -1;
  m_fVerbatim = false;
  m_szVerbatim.clear();
}

std::string KalConstraint::GetValue(int i) const {
  if (i < 0 || i >= NumValues()) return "";
  return m_vszValues[i];
}

// Each setter goes through Edited, so a constraint that was read verbatim is written from its
// fields from then on. For example, SetPosLHS on a kept *OR* block drops the block's text.
void KalConstraint::SetConstraintType(CONSTRAINT_TYPE t) { m_CType = t, Edited(); }
void KalConstraint::SetEquationType(EQUATION_TYPE t) { m_EType = t, Edited(); }
void KalConstraint::SetSentenceTypeLHS(SENTENCE_TYPE t) { m_STypeLHS = t, Edited(); }
void KalConstraint::SetSentenceTypeRHS(SENTENCE_TYPE t) { m_STypeRHS = t, Edited(); }
void KalConstraint::SetFeatureLHS(const std::string& f) { m_szFeatureLHS = f, Edited(); }
void KalConstraint::SetFeatureRHS(const std::string& f) { m_szFeatureRHS = f, Edited(); }
void KalConstraint::AddValue(const std::string& v) { m_vszValues.push_back(v), Edited(); }
void KalConstraint::SetLogicalOperator(LOGICAL_OPERATOR_TYPE t) { m_LOType = t, Edited(); }
void KalConstraint::SetPosLHS(int pos) { m_iPosLHS = pos, Edited(); }
void KalConstraint::SetPosRHS(int pos) { m_iPosRHS = pos, Edited(); }

// Edited comes first. The value list and the logical operator are left as they were, so a
// constraint reused this way keeps any values and operator it had.
void KalConstraint::SetAgrConstraint(EQUATION_TYPE eq, const std::string& featureLHS,
                                     const std::string& featureRHS, int posLHS, int posRHS) {
  Edited();
  m_CType = CTYPE_AGR;
  m_EType = eq;
  m_STypeLHS = SENTENCE_TYPE_TL;
  m_STypeRHS = SENTENCE_TYPE_TL;
  m_szFeatureLHS = featureLHS;
  m_szFeatureRHS = featureRHS;
  m_iPosLHS = posLHS;
  m_iPosRHS = posRHS;
}

// Unlike SetAgrConstraint, this leaves the right side's sentence type, feature and position
// untouched.
void KalConstraint::SetValueConstraint(EQUATION_TYPE eq, const std::string& featureLHS, int posLHS,
                                       const std::string& value) {
  Edited();
  m_CType = CTYPE_VALUE;
  m_EType = eq;
  m_STypeLHS = SENTENCE_TYPE_TL;
  m_szFeatureLHS = featureLHS;
  m_iPosLHS = posLHS;
  m_vszValues.push_back(value);
}

// Source-side (x) positions are never mapped. A kept text is renumbered in place and stays
// verbatim, unlike after a setter.
void KalConstraint::RenumberTLPositions(const std::function<int(int)>& map) {
  if (m_STypeLHS == SENTENCE_TYPE_TL) m_iPosLHS = map(m_iPosLHS);
  if (m_STypeRHS == SENTENCE_TYPE_TL) m_iPosRHS = map(m_iPosRHS);
  if (m_fVerbatim) m_szVerbatim = RenumberYRegisters(m_szVerbatim, map);
}

bool KalConstraint::operator==(const KalConstraint& o) const {
  return m_CType == o.m_CType && m_EType == o.m_EType && m_STypeLHS == o.m_STypeLHS &&
         m_STypeRHS == o.m_STypeRHS && m_szFeatureLHS == o.m_szFeatureLHS &&
         m_szFeatureRHS == o.m_szFeatureRHS && m_LOType == o.m_LOType && m_iPosLHS == o.m_iPosLHS &&
         m_iPosRHS == o.m_iPosRHS && m_fVerbatim == o.m_fVerbatim && m_szVerbatim == o.m_szVerbatim;
}

// Only the left feature is compared; a null `other` gives false.
bool KalConstraint::HaveSameFeature(const KalConstraint* other) const {
  return other != nullptr && m_szFeatureLHS == other->m_szFeatureLHS;
}

bool KalConstraint::HaveSameValues(const KalConstraint* other) const {
  return other != nullptr && m_CType == other->m_CType && m_LOType == other->m_LOType &&
         m_vszValues == other->m_vszValues;
}

// Copying from null or onto itself does nothing. Only the equation's fields are assigned; nothing
// inherited from RefCountedObject is.
void KalConstraint::Copy(const KalConstraint* other) {
  if (other == nullptr || other == this) return;
  m_CType = other->m_CType;
  m_EType = other->m_EType;
  m_STypeLHS = other->m_STypeLHS;
  m_STypeRHS = other->m_STypeRHS;
  m_szFeatureLHS = other->m_szFeatureLHS;
  m_szFeatureRHS = other->m_szFeatureRHS;
  m_vszValues = other->m_vszValues;
  m_LOType = other->m_LOType;
  m_iPosLHS = other->m_iPosLHS;
  m_iPosRHS = other->m_iPosRHS;
  m_fVerbatim = other->m_fVerbatim;
  m_szVerbatim = other->m_szVerbatim;
}

KalConstraint* KalConstraint::Clone() const {
  KalConstraint* copy = new KalConstraint();
  copy->Copy(this);
  return copy;
}

// Worked example: the words x0 and tense give sentence type SL, position 0 and feature "tense".
// The words *OR*, past-pp and pres give LO_TYPE_OR and the values past-pp and pres. m_LOType is
// set from the first word on both sides, so the right side's call decides it. A lone "sg" gives
// LO_TYPE_NONE and the single value sg.
void KalConstraint::ParseConstraintSide(const std::string& item, bool left) {
  std::string& feature = left ? m_szFeatureLHS : m_szFeatureRHS;
  feature.clear();
  std::vector<std::string> words = KalRuleUtils::SplitSideWords(item);
  if (words.empty()) return;
  const std::string& w = words[0];
  m_LOType = static_cast<LOGICAL_OPERATOR_TYPE>(Lookup(m_vszLOTypes, w));
  if (IsPathWord(w)) {
    bool source = w[0] == 'x' || w[0] == 'X';
    (left ? m_STypeLHS : m_STypeRHS) = source ? SENTENCE_TYPE_SL : SENTENCE_TYPE_TL;
    (left ? m_iPosLHS : m_iPosRHS) = KalRuleUtils::Atoi(w.substr(1));
    // Feature words after the path word are joined with single blanks: "y1 agr num" gives the
    // feature "agr num".
    for (size_t i = 1; i < words.size(); ++i) feature += (i > 1 ? " " : "") + words[i];
    return;
  }
  // Any side that is not a path sets CTYPE_VALUE, the left side included. ReadFields sets
  // CTYPE_AGR just before the right side is parsed, so only the right side decides the final type.
  m_CType = CTYPE_VALUE;
  size_t first = m_LOType != LO_TYPE_NONE ? 1 : 0;
  for (size_t i = first; i < words.size(); ++i) m_vszValues.push_back(words[i]);
}

bool KalConstraint::LoadFromString(const std::string& text) {
  Reset();
  // Comments and the kind and amount of white space are no part of the
  // equation; reading the one-line form makes the text that is kept read
  // back exactly as it was read the first time.
  const std::string c = OneLine(text);
  // An empty equation is kept as an empty verbatim text and counts as read, so output writes
  // nothing for it.
  if (c.empty()) {
    m_fVerbatim = true;
    return true;
  }
  bool complete = ReadFields(c);

  // Keep the text whenever writing the fields would not give it back.
  std::string written;
  WriteFields(written);
  // A partial read is kept as text as well, so output still gives back exactly what was read.
  if (!complete || !FieldsReadBack(c, written)) {
    m_fVerbatim = true;
    m_szVerbatim = c;
  }
  // False after a partial read, even though the fields read so far and the kept text stay.
  return complete;
}

bool KalConstraint::FieldsReadBack(const std::string& text, const std::string& written) {
  // Written between parentheses, the text must close the group right there:
  // a value may hold a quote that opens a literal or a ';' that opens a
  // comment running past it.
  std::string group;
  group.reserve(written.size() + 2);
  group += '(';
  group += written;
  group += ')';
  size_t open, close;
  // The group must close at its last character. If a quote or ';' inside the written fields makes
  // FindGroup fail or stop earlier, the fields are refused.
  if (!KalRuleUtils::FindGroup(group, 0, '(', ')', &open, &close) || close + 1 != group.size())
    return false;
  // The usual case: the fields write the text back as it was.
  if (written == text) return true;
  const std::vector<std::string> tokens = KalRuleUtils::EquationTokens(written);
  // Texts that differ as strings must still give identical token lists from EquationTokens.
  if (tokens != KalRuleUtils::EquationTokens(text)) return false;
  // The written text, read again, must give the same fields: odd words (a
  // quote or a comment character inside a value) may not.
  const std::string again = OneLine(written);
  // A throwaway constraint reads the written text; its fields never reach this one, and it is
  // given back with Release.
  KalConstraint* other = new KalConstraint();
  bool same = other->ReadFields(again);
  std::string rewritten;
  other->WriteFields(rewritten);
  other->Release();
  // Three checks together: the rewrite reads completely, it writes the same string again, and its
  // one-line form tokenises like the first written text. That is, one round trip reaches a fixed
  // point.
  return same && rewritten == written && KalRuleUtils::EquationTokens(again) == tokens;
}

bool KalConstraint::ReadFields(const std::string& c) {
  // Left item: a parenthesised group or the first word.
  std::string leftItem;
  size_t pos = 0;
  // LoadFromString returns early for an empty one-line text, so c[0] exists here.
  if (c[0] == '(') {
    size_t open, close;
    if (!KalRuleUtils::FindGroup(c, 0, '(', ')', &open, &close)) return false;
    leftItem = c.substr(open + 1, close - open - 1);
    pos = close + 1;
  } else {
    size_t begin = 0, end = 0;
    // The result goes unchecked: OneLine trims the text, so c begins with its first word.
    NextWord(c, 0, &begin, &end);
    leftItem = c.substr(begin, end - begin);
    pos = end;
  }
  ParseConstraintSide(leftItem, true);

  size_t begin, end;
  if (!NextWord(c, pos, &begin, &end)) return false;
  // An operator outside m_vszETypes gives ETYPE_NONE and reading goes on. WriteFields then writes
  // no operator, the tokens differ, and LoadFromString keeps the text.
  m_EType = static_cast<EQUATION_TYPE>(Lookup(m_vszETypes, c.substr(begin, end - begin)));
  pos = end;

  while (pos < c.size() && KalRuleUtils::IsSpace(c[pos])) ++pos;
  if (pos >= c.size()) return false;
  std::string rightItem;
  if (c[pos] == '(') {
    size_t open, close;
    if (!KalRuleUtils::FindGroup(c, pos, '(', ')', &open, &close)) return false;
    rightItem = c.substr(open + 1, close - open - 1);
  } else if (c.find('"', pos) != std::string::npos) {
    rightItem = c.substr(pos);
  } else {
    NextWord(c, pos, &begin, &end);
    rightItem = c.substr(begin, end - begin);
  }
  // CutComment drops anything after a ';' outside quotes. An item left empty counts as a missing
  // right side.
  rightItem = KalRuleUtils::Trim(CutComment(rightItem));
  if (rightItem.empty()) return false;
  m_CType = CTYPE_AGR;
  ParseConstraintSide(rightItem, false);
  return true;
}

void KalConstraint::AppendPath(std::string& out, SENTENCE_TYPE type, int pos) const {
  // A NONE (-1) sentence type writes no path, for example a left side that was read only as
  // values.
  if (type < 0 || type >= NUM_SENTENCE_TYPE) return;
  out += m_vszSTypes[type];
  out += std::to_string(pos);
}

void KalConstraint::WriteFields(std::string& out) const {
  // The left side is parenthesised only when it has a feature: SL 0 with "tense" writes "(x0
  // tense)", and SL 0 without one writes a bare "x0".
  bool leftParen = !m_szFeatureLHS.empty();
  if (leftParen) out += '(';
  AppendPath(out, m_STypeLHS, m_iPosLHS);
  if (leftParen) {
    out += ' ';
    out += m_szFeatureLHS;
    out += ')';
  }

  out += ' ';
  if (m_EType >= 0 && m_EType < NUM_ETYPE) out += m_vszETypes[m_EType];
  out += ' ';

  bool hasOperator = m_LOType >= 0 && m_LOType < NUM_LO_TYPE;
  // Worked example: fields SL 0 "tense", ETYPE_EQUATION and LO_TYPE_OR, with no right path and the
  // values past-pp and pres, write "(x0 tense) = (*OR* past-pp pres)". With no operator and no
  // right feature, one value is written bare: "(y1 num) = sg".
  bool rightParen = !m_szFeatureRHS.empty() || hasOperator;
  if (rightParen) out += '(';
  bool wrote = false;
  if (hasOperator) {
    out += m_vszLOTypes[m_LOType];
    out += ' ';
  }
  if (m_STypeRHS >= 0 && m_STypeRHS < NUM_SENTENCE_TYPE) {
    AppendPath(out, m_STypeRHS, m_iPosRHS);
    if (!m_szFeatureRHS.empty()) {
      out += ' ';
      out += m_szFeatureRHS;
    }
    wrote = true;
  }
  for (const std::string& v : m_vszValues) {
    // A value is preceded by one blank only after a path or an earlier value; the operator already
    // wrote its own.
    if (wrote) out += ' ';
    out += v;
    wrote = true;
  }
  if (rightParen) out += ')';
}

void KalConstraint::output(std::ostream& os) const {
  // A kept text wins over the fields. It is the one-line form, so the layout the equation had in
  // its file is not reproduced.
  if (m_fVerbatim) {
    os << m_szVerbatim;
    return;
  }
  std::string text;
  WriteFields(text);
  os << text;
}
