// corrections/Action.cpp
#include "corrections/Action.h"

#include "rules/ParseTree.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iostream>
#include <sstream>

namespace {

// 1 + GetShiftedPos(old0, new0, iPos - 1), computed without overflow for
// any int arguments.
int ShiftOneBased(long long old0, long long new0, int iPos) {
  // The position is made zero-based in long long, so iPos at INT_MIN cannot overflow. Example:
  // moving the word at old0 3 to new0 0, iPos 2 (v 1) lies in [0,3) and returns 3; iPos 4 (v 3) is
  // the moved word and returns 1; iPos 5 is outside the range and stays 5.
  const long long v = static_cast<long long>(iPos) - 1;
  long long r = v;
  if (v == old0)
    r = new0;
  else if (new0 <= v && v < old0)
    r = v + 1;
  else if (old0 < v && v <= new0)
    r = v - 1;
  // r + 1 can pass INT_MAX: for iPos INT_MAX with v shifted up by one, r is INT_MAX and r + 1 is
  // clamped back to INT_MAX.
  return static_cast<int>(
      std::clamp(r + 1, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// Positions here are one-based: for three words, 1 to 3 are valid and 0 is not.
bool IsValidPos(int pos, const std::vector<Word>& words) {
  return pos >= 1 && pos <= static_cast<int>(words.size());
}

// The single entry of a vector of carried-forward positions, or false.
bool Single(const std::vector<int>& v, int& pos) {
  // On false, pos is left as it was, so callers must not read it.
  if (v.size() != 1) return false;
  pos = v[0];
  return true;
}

}  // namespace

// ---- Action

bool Action::AreEqual(Action* pAction) { return pAction && pAction->m_Type == m_Type; }

int Action::GetClueWordPos(int i) const {
  // Any index outside the clue words gives -1 rather than a position.
  if (i < 0 || i >= GetNumClueWords()) return -1;
  return m_vClueWordPos[static_cast<size_t>(i)];
}

void Action::AddRuleAndLexID(const std::string& szRuleID, const std::string& szLexID) {
  KalRuleID id;
  id.LoadFromString(szRuleID);
  // m_vRules and m_vszLexIDs grow together, so index i in both describes the same affected rule.
  m_vRules.push_back(id);
  m_vszLexIDs.push_back(szLexID);
}

void Action::GetAffectedRuleAndLexID(int i, KalRuleID& RuleID, std::string& szLexID) const {
  // An index out of range leaves both outputs as they were.
  if (i < 0 || i >= GetNumAffectedRules()) return;
  RuleID = m_vRules[static_cast<size_t>(i)];
  szLexID = m_vszLexIDs[static_cast<size_t>(i)];
}

void Action::AddCommonRulesToVector(Action* pAct, std::vector<KalRuleID>& vRules) const {
  if (!pAct) return;
  // Appends without clearing vRules, in pAct's order; a rule that matches twice in m_vRules is
  // appended twice.
  for (const KalRuleID& theirs : pAct->m_vRules)
    for (const KalRuleID& mine : m_vRules)
      if (mine == theirs) vRules.push_back(mine);
}

// Zero-based positions for moving one word from OldVectPos to NewVectPos. Example: Old 1, New 3
// gives 1→3, 2→1, 3→2, and 0 and 4 are unchanged.
int Action::GetShiftedPos(int OldVectPos, int NewVectPos, int VectPos) {
  if (VectPos == OldVectPos) return NewVectPos;
  if (NewVectPos <= VectPos && VectPos < OldVectPos) return VectPos + 1;
  if (OldVectPos < VectPos && VectPos <= NewVectPos) return VectPos - 1;
  return VectPos;
}

void Action::ShiftWord(int OldVectPos, int NewVectPos, std::vector<Word>& SLWords,
                       std::vector<Word>& CLWords) {
  const int n = static_cast<int>(CLWords.size());
  // Out-of-range positions do nothing at all, and the alignments are then left unchanged as well.
  if (OldVectPos < 0 || NewVectPos < 0 || OldVectPos >= n || NewVectPos >= n) return;
  auto from = CLWords.begin() + OldVectPos;
  auto to = CLWords.begin() + NewVectPos;
  // Moving forward rotates the word from Old to New and the words between slide left; moving back
  // slides them right. Equal positions leave the words as they are.
  if (OldVectPos < NewVectPos)
    std::rotate(from, from + 1, to + 1);
  else if (NewVectPos < OldVectPos)
    std::rotate(to, from, from + 1);
  // SL alignments are one-based CTL positions, so each is remapped with the same zero-based old
  // and new positions to keep it on the word it named.
  for (Word& w : SLWords)
    for (int& p : w.Calignments) p = ShiftOneBased(OldVectPos, NewVectPos, p);
}

int Action::TLPosOf(int ctlPos, const std::vector<int>& vTLPosOfCTLPos) {
  // With no mapping, CTL positions are taken as TL positions; a CTL position out of range gives
  // -1, which LeafOf rejects.
  if (vTLPosOfCTLPos.empty()) return ctlPos;
  if (ctlPos < 1 || ctlPos > static_cast<int>(vTLPosOfCTLPos.size())) return -1;
  return vTLPosOfCTLPos[static_cast<size_t>(ctlPos - 1)];
}

TreeNode* Action::LeafOf(const std::vector<Word>& TLWords, int tlPos, ParseTree* pTree) {
  // The leaf comes from the word at that TL position, first checked against the leaf at the same
  // index and otherwise found by its text.
  if (!pTree || !IsValidPos(tlPos, TLWords)) return nullptr;
  const std::string& word = TLWords[static_cast<size_t>(tlPos - 1)].value;
  // The leaf at the word's own position, when it holds that word: a word that
  // occurs twice must not take the rule of its other occurrence.
  if (TreeNode* leaf = pTree->GetLeaf(tlPos - 1)) {
    std::string quoted = leaf->Word;
    // Single quotes around the leaf text are dropped, and the text is split on white space, so a
    // leaf holding several words matches any of them once upper-cased.
    if (quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'')
      quoted = quoted.substr(1, quoted.size() - 2);
    std::istringstream words(quoted);
    const std::string upper = pTree->UpperCase(word);
    for (std::string w; words >> w;)
      if (w == upper) return leaf;
  }
  return pTree->FindNode(word);
}

bool Action::AddRuleOfLeaf(const TreeNode* leaf, const std::string& szLexID) {
  // The rule is named by the parent's label; a leaf without a parent adds nothing and returns
  // false.
  if (!leaf || !leaf->Parent) return false;
  AddRuleAndLexID(leaf->Parent->Label, szLexID);
  return true;
}

// ---- add

void ActionAddWord::ApplyToWords(std::vector<Word>& SLWords, std::vector<Word>& CTLWords) {
  // The new word is appended and then moved into place, so ShiftWord renumbers the SL alignments.
  // Example: three words with m_AddedPos 2 puts the word at index 1, and alignments 2 and 3 become
  // 3 and 4. A position below 1 leaves the word last.
  Word w;
  w.value = m_szAddedWord;
  CTLWords.push_back(std::move(w));
  if (m_AddedPos >= 1)
    ShiftWord(static_cast<int>(CTLWords.size()) - 1, m_AddedPos - 1, SLWords, CTLWords);
  MirrorCorrectedAlignments(SLWords, CTLWords);
}

void ActionAddWord::debugPrint() {
  std::cout << "Action Add Word -> m_szAddedWord = " << m_szAddedWord
            << " m_AddedPos = " << m_AddedPos << "\n";
}

void ActionAddWord::PutAffectedPositionsInVector(std::vector<int>& vSLPos,
                                                 std::vector<int>& vTLPos) {
  vSLPos.clear();
  vTLPos.clear();
  // An added word touches only one CTL position and no SL position.
  vTLPos.push_back(m_AddedPos);
}

bool ActionAddWord::AreActionsOpposite(std::vector<int>&, std::vector<int>& vAdjustedTLPos,
                                       Action* pAction) {
  int pos;
  // Only the position is compared here, while ActionDeleteWord also compares the word.
  if (!pAction || pAction->GetType() != DELETE || !Single(vAdjustedTLPos, pos)) return false;
  return static_cast<ActionDeleteWord*>(pAction)->GetPosDelete() == pos;
}

int ActionAddWord::GetHowAffectsPos(int iPos) {
  // The added word is treated as moved in from kBeyondEnd to m_AddedPos - 1, so a position at or
  // after m_AddedPos moves up by one while kBeyondEnd lies past it.
  return ShiftOneBased(kBeyondEnd, static_cast<long long>(m_AddedPos) - 1, iPos);
}

int ActionAddWord::GetHowAffectsPosIfDeleted(int iPos) {
  // Undoing the addition slides later positions down by one; m_AddedPos itself is kept.
  return iPos > m_AddedPos ? iPos - 1 : iPos;
}

void ActionAddWord::AdjustToDeletedAction(Action* pAction) {
  if (pAction) m_AddedPos = pAction->GetHowAffectsPosIfDeleted(m_AddedPos);
}

bool ActionAddWord::AreEqual(Action* pAction) {
  if (!Action::AreEqual(pAction)) return false;
  // The cast relies on Action::AreEqual having matched the type.
  auto* other = static_cast<ActionAddWord*>(pAction);
  return other->m_AddedPos == m_AddedPos && other->m_szAddedWord == m_szAddedWord;
}

void ActionAddWord::AddAffectedRules(std::vector<Word>&, std::vector<Word>& TLWords,
                                     ParseTree* pTree, const std::vector<int>& vTLPosOfCTLPos) {
  if (!pTree) return;
  TreeNode* before = nullptr;
  // Rules of the leaves on both sides of the new word are taken; a word added at position 1 has
  // only a following neighbour.
  if (m_AddedPos >= 2) {
    before = LeafOf(TLWords, TLPosOf(m_AddedPos - 1, vTLPosOfCTLPos), pTree);
    if (before) AddRuleOfLeaf(before, before->Word);
  }
  TreeNode* after = LeafOf(TLWords, TLPosOf(m_AddedPos, vTLPosOfCTLPos), pTree);
  if (!after) return;
  // When both neighbours hang under one parent, that rule is already recorded and is not added
  // twice. Both use the leaf's own text as lexical identifier.
  if (before && before->Parent == after->Parent) return;
  AddRuleOfLeaf(after, after->Word);
}

// ---- edit

void ActionEditWord::ApplyToWords(std::vector<Word>& SLWords, std::vector<Word>& CTLWords) {
  // An invalid position changes no word, but the alignments are still mirrored.
  if (IsValidPos(m_PosEdit, CTLWords))
    CTLWords[static_cast<size_t>(m_PosEdit - 1)].value = m_szEdit;
  MirrorCorrectedAlignments(SLWords, CTLWords);
}

void ActionEditWord::debugPrint() {
  std::cout << "Action Edit Word -> m_PosEdit = " << m_PosEdit << " m_szEdit = " << m_szEdit
            << "\n";
}

void ActionEditWord::PutAffectedPositionsInVector(std::vector<int>& vSLPos,
                                                  std::vector<int>& vTLPos) {
  vSLPos.clear();
  vTLPos.clear();
  vTLPos.push_back(m_PosEdit);
}

bool ActionEditWord::AreActionsOpposite(std::vector<int>&, std::vector<int>& vAdjustedTLPos,
                                        Action* pAction) {
  int pos;
  if (!pAction || pAction->GetType() != EDIT || !Single(vAdjustedTLPos, pos)) return false;
  // An edit is undone only by another edit at the same adjusted position.
  return static_cast<ActionEditWord*>(pAction)->GetPosEdit() == pos;
}

void ActionEditWord::AdjustToDeletedAction(Action* pAction) {
  if (pAction) m_PosEdit = pAction->GetHowAffectsPosIfDeleted(m_PosEdit);
}

bool ActionEditWord::AreEqual(Action* pAction) {
  if (!Action::AreEqual(pAction)) return false;
  auto* other = static_cast<ActionEditWord*>(pAction);
  return other->m_PosEdit == m_PosEdit && other->m_szEdit == m_szEdit;
}

void ActionEditWord::AddAffectedRules(std::vector<Word>&, std::vector<Word>& TLWords,
                                      ParseTree* pTree, const std::vector<int>& vTLPosOfCTLPos) {
  const int tlPos = TLPosOf(m_PosEdit, vTLPosOfCTLPos);
  // The lexical identifier is the TL word at the mapped position, not the leaf text.
  if (TreeNode* leaf = LeafOf(TLWords, tlPos, pTree))
    AddRuleOfLeaf(leaf, TLWords[static_cast<size_t>(tlPos - 1)].value);
}

// ---- delete

void ActionDeleteWord::ApplyToWords(std::vector<Word>& SLWords, std::vector<Word>& CTLWords) {
  // The word is moved to the end before removal, so the SL alignments are renumbered by ShiftWord.
  // Example: deleting 2 of 4 moves links 3 and 4 to 2 and 3, and link 2 becomes 4, which is then
  // erased.
  if (IsValidPos(m_PosDelete, CTLWords)) {
    const int n = static_cast<int>(CTLWords.size());
    ShiftWord(m_PosDelete - 1, n - 1, SLWords, CTLWords);
    // The word now stands last; every link to it goes, duplicates included,
    // so that no link is left pointing past the shortened sentence.
    for (Word& w : SLWords)
      w.Calignments.erase(std::remove(w.Calignments.begin(), w.Calignments.end(), n),
                          w.Calignments.end());
    CTLWords.pop_back();
  }
  MirrorCorrectedAlignments(SLWords, CTLWords);
}

void ActionDeleteWord::debugPrint() {
  std::cout << "Action Delete Word -> m_PosDelete : " << m_PosDelete << "\n";
}

void ActionDeleteWord::PutAffectedPositionsInVector(std::vector<int>& vSLPos,
                                                    std::vector<int>& vTLPos) {
  vSLPos.clear();
  vTLPos.clear();
  vTLPos.push_back(m_PosDelete);
}

bool ActionDeleteWord::AreActionsOpposite(std::vector<int>&, std::vector<int>& vAdjustedTLPos,
                                          Action* pAction) {
  int pos;
  if (!pAction || pAction->GetType() != ADD || !Single(vAdjustedTLPos, pos)) return false;
  auto* add = static_cast<ActionAddWord*>(pAction);
  // Both the position and the word must match the addition.
  return add->GetPosAdded() == pos && add->GetAddedWord() == m_szDeleteWord;
}

int ActionDeleteWord::GetHowAffectsPos(int iPos) {
  // The deleted word itself has no new position: -1. Later positions move down by one.
  if (iPos == m_PosDelete) return -1;
  return ShiftOneBased(static_cast<long long>(m_PosDelete) - 1, kBeyondEnd, iPos);
}

int ActionDeleteWord::GetHowAffectsPosIfDeleted(int iPos) {
  // Undoing a deletion pushes positions at or after it up by one; INT_MAX is kept to avoid
  // overflow.
  return iPos >= m_PosDelete && iPos < INT_MAX ? iPos + 1 : iPos;
}

void ActionDeleteWord::AdjustToDeletedAction(Action* pAction) {
  if (pAction) m_PosDelete = pAction->GetHowAffectsPosIfDeleted(m_PosDelete);
}

bool ActionDeleteWord::AreEqual(Action* pAction) {
  if (!Action::AreEqual(pAction)) return false;
  return static_cast<ActionDeleteWord*>(pAction)->m_PosDelete == m_PosDelete;
}

void ActionDeleteWord::AddAffectedRules(std::vector<Word>&, std::vector<Word>& TLWords,
                                        ParseTree* pTree, const std::vector<int>& vTLPosOfCTLPos) {
  if (TreeNode* leaf = LeafOf(TLWords, TLPosOf(m_PosDelete, vTLPosOfCTLPos), pTree))
    AddRuleOfLeaf(leaf, leaf->Word);
}

// ---- change word order

void ActionChangeWordOrder::ApplyToWords(std::vector<Word>& SLWords, std::vector<Word>& CTLWords) {
  // Both ends must be valid positions; otherwise the words stay in order.
  if (IsValidPos(m_OldPos, CTLWords) && IsValidPos(m_NewPos, CTLWords))
    ShiftWord(m_OldPos - 1, m_NewPos - 1, SLWords, CTLWords);
  MirrorCorrectedAlignments(SLWords, CTLWords);
}

void ActionChangeWordOrder::debugPrint() {
  std::cout << "Action Change Word Order -> m_NewPos = " << m_NewPos << " m_OldPos = " << m_OldPos
            << "\n";
}

void ActionChangeWordOrder::PutAffectedPositionsInVector(std::vector<int>& vSLPos,
                                                         std::vector<int>& vTLPos) {
  vSLPos.clear();
  vTLPos.clear();
  // New before Old: AreActionsOpposite reads them in this order, so the move from A to B is
  // opposite to the move from B to A.
  vTLPos.push_back(m_NewPos);
  vTLPos.push_back(m_OldPos);
}

bool ActionChangeWordOrder::AreActionsOpposite(std::vector<int>&, std::vector<int>& vAdjustedTLPos,
                                               Action* pAction) {
  if (!pAction || pAction->GetType() != CHANGE_WORD_ORDER || vAdjustedTLPos.size() < 2)
    return false;
  auto* move = static_cast<ActionChangeWordOrder*>(pAction);
  return move->m_OldPos == vAdjustedTLPos[0] && move->m_NewPos == vAdjustedTLPos[1];
}

int ActionChangeWordOrder::GetHowAffectsPos(int iPos) {
  // Example: m_OldPos 4, m_NewPos 1 maps 4→1, 1→2, 2→3, 3→4.
  return ShiftOneBased(static_cast<long long>(m_OldPos) - 1, static_cast<long long>(m_NewPos) - 1,
                       iPos);
}

// Undoing a move is the move back: the word at m_NewPos returns to m_OldPos
// and the words in between slide back by one.
int ActionChangeWordOrder::GetHowAffectsPosIfDeleted(int iPos) {
  return ShiftOneBased(static_cast<long long>(m_NewPos) - 1, static_cast<long long>(m_OldPos) - 1,
                       iPos);
}

void ActionChangeWordOrder::AdjustToDeletedAction(Action* pAction) {
  if (!pAction) return;
  // Both ends are renumbered by the same removed action.
  m_NewPos = pAction->GetHowAffectsPosIfDeleted(m_NewPos);
  m_OldPos = pAction->GetHowAffectsPosIfDeleted(m_OldPos);
}

bool ActionChangeWordOrder::AreEqual(Action* pAction) {
  if (!Action::AreEqual(pAction)) return false;
  auto* other = static_cast<ActionChangeWordOrder*>(pAction);
  return other->m_OldPos == m_OldPos && other->m_NewPos == m_NewPos;
}

// The moved word is the one at m_OldPos before the move; it names both the
// leaf and the lexical identifier.
void ActionChangeWordOrder::AddAffectedRules(std::vector<Word>&, std::vector<Word>& TLWords,
                                             ParseTree* pTree,
                                             const std::vector<int>& vTLPosOfCTLPos) {
  const long long distance = static_cast<long long>(m_OldPos) - m_NewPos;
  // Only moves of at most one place add a rule; longer moves add none. The difference is taken in
  // long long so it cannot overflow.
  if (distance < -1 || distance > 1) return;
  const int tlPos = TLPosOf(m_OldPos, vTLPosOfCTLPos);
  if (TreeNode* leaf = LeafOf(TLWords, tlPos, pTree))
    AddRuleOfLeaf(leaf, TLWords[static_cast<size_t>(tlPos - 1)].value);
}

// ---- add alignment

void ActionAddAlignment::ApplyToWords(std::vector<Word>& SLWords, std::vector<Word>& CTLWords) {
  // The link is pushed without a duplicate check, so the same alignment can appear twice.
  if (IsValidPos(m_SLWordPos, SLWords) && IsValidPos(m_NewAlign, CTLWords))
    SLWords[static_cast<size_t>(m_SLWordPos - 1)].Calignments.push_back(m_NewAlign);
  MirrorCorrectedAlignments(SLWords, CTLWords);
}

void ActionAddAlignment::debugPrint() {
  std::cout << "Action Add Alignment -> m_SLWordPos = " << m_SLWordPos
            << " m_NewAlign = " << m_NewAlign << "\n";
}

void ActionAddAlignment::PutAffectedPositionsInVector(std::vector<int>& vSLPos,
                                                      std::vector<int>& vTLPos) {
  vSLPos.assign(1, m_SLWordPos);
  vTLPos.assign(1, m_NewAlign);
}

bool ActionAddAlignment::AreActionsOpposite(std::vector<int>& vAdjustedSLPos,
                                            std::vector<int>& vAdjustedTLPos, Action* pAction) {
  int sl, tl;
  // Undone only by clearing the same SL word's link to the same CTL position.
  if (!pAction || pAction->GetType() != CLEAR_ALIGNMENT || !Single(vAdjustedSLPos, sl) ||
      !Single(vAdjustedTLPos, tl))
    return false;
  auto* clear = static_cast<ActionClearAlignment*>(pAction);
  return clear->GetSLWordPos() == sl && clear->GetRemoveAlign() == tl;
}

void ActionAddAlignment::AdjustToDeletedAction(Action* pAction) {
  // Only the CTL position is renumbered; the SL position is kept.
  if (pAction) m_NewAlign = pAction->GetHowAffectsPosIfDeleted(m_NewAlign);
}

bool ActionAddAlignment::AreEqual(Action* pAction) {
  if (!Action::AreEqual(pAction)) return false;
  auto* other = static_cast<ActionAddAlignment*>(pAction);
  return other->m_SLWordPos == m_SLWordPos && other->m_NewAlign == m_NewAlign;
}

// ---- clear alignment

void ActionClearAlignment::ApplyToWords(std::vector<Word>& SLWords, std::vector<Word>& CTLWords) {
  if (IsValidPos(m_SLWordPos, SLWords)) {
    std::vector<int>& links = SLWords[static_cast<size_t>(m_SLWordPos - 1)].Calignments;
    // Only the first copy of a duplicated link is removed.
    auto it = std::find(links.begin(), links.end(), m_RemoveAlign);
    if (it != links.end()) links.erase(it);
  }
  MirrorCorrectedAlignments(SLWords, CTLWords);
}

void ActionClearAlignment::debugPrint() {
  std::cout << "Action Clear Alignment -> m_SLWordPos = " << m_SLWordPos
            << " m_RemoveAlign = " << m_RemoveAlign << "\n";
}

void ActionClearAlignment::PutAffectedPositionsInVector(std::vector<int>& vSLPos,
                                                        std::vector<int>& vTLPos) {
  vSLPos.assign(1, m_SLWordPos);
  vTLPos.assign(1, m_RemoveAlign);
}

bool ActionClearAlignment::AreActionsOpposite(std::vector<int>& vAdjustedSLPos,
                                              std::vector<int>& vAdjustedTLPos, Action* pAction) {
  int sl, tl;
  // The mirror of ActionAddAlignment's check: the same SL word and the same CTL position.
  if (!pAction || pAction->GetType() != ADD_ALIGNMENT || !Single(vAdjustedSLPos, sl) ||
      !Single(vAdjustedTLPos, tl))
    return false;
  auto* add = static_cast<ActionAddAlignment*>(pAction);
  return add->GetSLWordPos() == sl && add->GetNewAlign() == tl;
}

void ActionClearAlignment::AdjustToDeletedAction(Action* pAction) {
  if (pAction) m_RemoveAlign = pAction->GetHowAffectsPosIfDeleted(m_RemoveAlign);
}

bool ActionClearAlignment::AreEqual(Action* pAction) {
  if (!Action::AreEqual(pAction)) return false;
  auto* other = static_cast<ActionClearAlignment*>(pAction);
  return other->m_SLWordPos == m_SLWordPos && other->m_RemoveAlign == m_RemoveAlign;
}
