// rules/ParseTree.cpp
#include "rules/ParseTree.h"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <unordered_set>

// Word given to every node that is not a leaf; being unquoted, it never matches the quoted word
// FindNode looks for.
const char* const TreeNode::kInteriorMarker = "iNtErIoR";

namespace {

// Ends the process with status 1, so callers go on only when the text was well formed.
[[noreturn]] void FormatError(const std::string& text) {
  std::cerr << "format error in|" << text << "|: no closing right paren found.\n";
  std::exit(1);
}

// Tracks whether a scan of tree text is inside a leaf's quoted word, so that
// parentheses in words such as ')' are not counted. A quote opens a word
// after a blank (or at the start of the text) and closes it when followed by
// ')', '[' or the end; an apostrophe inside a word (DON'T) does neither.
class QuoteTracker {
 public:
  explicit QuoteTracker(const std::string& text) : text_(text) {}
  // Call for each position in order; true when text_[i] is outside quotes
  // and is not itself a quote.
  bool Outside(size_t i) {
    // Trace for "(PUNCT ')')": the quote at 7 follows a blank and opens a word; the ')' at 8 is
    // inside; the quote at 9 is followed by ')' and closes; the ')' at 10 is outside.
    const char c = text_[i];
    if (c != '\'') return !inside_;
    if (!inside_) {
      if (i == 0 || text_[i - 1] == ' ') inside_ = true;
      return false;
    }
    // A quote at the very end of the text closes the word, as if a ')' followed.
    const char next = i + 1 < text_.size() ? text_[i + 1] : ')';
    if (next == ')' || next == '[') inside_ = false;
    return false;
  }

 private:
  const std::string& text_;
  bool inside_ = false;
};

// Position of the first '(' outside quotes at or after `from`, or npos.
size_t FindOpen(const std::string& text, size_t from) {
  QuoteTracker q(text);
  // The scan starts at 0, not at `from`, because whether a position is quoted depends on every
  // quote before it.
  for (size_t i = 0; i < text.size(); ++i)
    if (q.Outside(i) && i >= from && text[i] == '(') return i;
  return std::string::npos;
}

// Position of the ')' that closes the '(' at `open`, or npos.
size_t FindClose(const std::string& text, size_t open) {
  QuoteTracker q(text);
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Positions before `open` only update the quote state, so depth counts from the '(' at `open`.
    if (!q.Outside(i) || i < open) continue;
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::string::npos;
}

// How many words of the translation a leaf's quoted text stands for.
int CountWords(const std::string& word) {
  // "'NEW YORK'" counts 2 and "''" counts 0, so a leaf with empty quotes never enters the leaf
  // list.
  std::string inner = word;
  if (inner.size() >= 2 && inner.front() == '\'' && inner.back() == '\'')
    inner = inner.substr(1, inner.size() - 2);
  std::istringstream in(inner);
  std::string w;
  int n = 0;
  while (in >> w) ++n;
  return n;
}

// Each node begins on a new line; a leaf is written with its word, an interior node with its
// children in order.
void PrintNode(const TreeNode* node, std::ostream& out) {
  if (!node) {
    out << "NULL subroot\n";
    return;
  }
  out << "\n";
  if (!node->Children.empty()) {
    out << "(" << node->Label << " ";
    for (const auto& child : node->Children) PrintNode(child.get(), out);
    out << ")";
  } else {
    out << "(" << node->Label << " " << node->Word << ")";
  }
}

}  // namespace

TreeNode::TreeNode(const TreeNode& other) { CopySubtree(other); }

TreeNode& TreeNode::operator=(const TreeNode& other) {
  if (this != &other) {
    // Copy first: `other` may lie inside the subtree about to be replaced.
    TreeNode copy(other);
    Label = std::move(copy.Label);
    Word = std::move(copy.Word);
    Children = std::move(copy.Children);
    // The moved children still point at the temporary copy as their parent, so they are set to
    // point here.
    for (auto& child : Children) child->Parent = this;
  }
  return *this;
}

// Recurses through the copy constructor; the Parent of this node itself is left for the caller to
// set.
void TreeNode::CopySubtree(const TreeNode& other) {
  Label = other.Label;
  Word = other.Word;
  Children.clear();
  for (const auto& child : other.Children) {
    auto copy = std::make_unique<TreeNode>(*child);
    copy->Parent = this;
    Children.push_back(std::move(copy));
  }
}

TreeNode* TreeNode::AddChild() {
  Children.push_back(std::make_unique<TreeNode>());
  Children.back()->Parent = this;
  Children.back()->Word = kInteriorMarker;
  return Children.back().get();
}

int TreeNode::GetChildPos(const TreeNode* child) const {
  for (size_t i = 0; i < Children.size(); ++i)
    if (Children[i].get() == child) return static_cast<int>(i);
  return -1;
}

// Walks up from both nodes and returns the deepest node they share. If `other` lies below this
// node, the result is this node; the same node twice gives null.
TreeNode* TreeNode::GetFirstCommonParent(const TreeNode* other) {
  if (!other || other == this) return nullptr;
  std::unordered_set<const TreeNode*> above;
  for (const TreeNode* n = this; n; n = n->Parent) above.insert(n);
  for (const TreeNode* n = other; n; n = n->Parent)
    if (above.count(n)) return const_cast<TreeNode*>(n);
  return nullptr;
}

// The walk includes this node itself; `iChild` is written only when a node directly under `parent`
// is found.
TreeNode* TreeNode::GetChildOfParentNodeIsIn(const TreeNode* parent, int& iChild) {
  if (!parent) return nullptr;
  for (TreeNode* n = this; n; n = n->Parent) {
    if (n->Parent == parent) {
      iChild = parent->GetChildPos(n);
      return n;
    }
  }
  return nullptr;
}

POS_TYPE TreeNode::GetPOS() const {
  // "NP,sg" gives "NP"; a label without a comma is used whole.
  std::string category = Label.substr(0, Label.find(','));
  return KalRule::GetPOSTypeFromString(category);
}

void TreeNode::GetPOSofLevel(std::vector<POS_TYPE>& vPOS) const {
  vPOS.clear();
  if (!Parent) return;
  for (const auto& sibling : Parent->Children) vPOS.push_back(sibling->GetPOS());
}

int TreeNode::GetNodePosOnLevel() const { return Parent ? Parent->GetChildPos(this) : -1; }

ParseTree::ParseTree(const ParseTree& other) { *this = other; }

// The leaf list is rebuilt rather than copied, because the other tree's list points into the other
// tree's nodes.
ParseTree& ParseTree::operator=(const ParseTree& other) {
  if (this == &other) return *this;
  std::unique_ptr<TreeNode> root = other.Root ? std::make_unique<TreeNode>(*other.Root) : nullptr;
  Root = std::move(root);
  m_CStructure = other.m_CStructure;
  m_UpperCase = other.m_UpperCase;
  m_vLeaves.clear();
  if (Root) CollectLeaves(Root.get());
  return *this;
}

void ParseTree::CollectLeaves(TreeNode* node) {
  if (node->Children.empty()) {
    AddLeaf(node);
    return;
  }
  for (auto& child : node->Children) CollectLeaves(child.get());
}

void ParseTree::AddLeaf(TreeNode* node) {
  for (int n = CountWords(node->Word); n > 0; --n) m_vLeaves.push_back(node);
}

void ParseTree::ProcessCStructureIntoTree(std::string CStructure) {
  m_CStructure = CStructure;
  m_vLeaves.clear();
  Root = std::make_unique<TreeNode>();
  Root->Word = TreeNode::kInteriorMarker;
  if (CStructure.empty() || CStructure[0] != '(') FormatError(CStructure);
  BuildNode(std::move(CStructure), Root.get());
}

// `text` begins with this node's '('. Each pass cuts the first balanced child off the front and
// builds it. For "(NP (DET 'THE') (N 'CAT'))": label NP, children "(DET 'THE')" and "(N 'CAT')",
// then the tail " )" leaves no word.
void ParseTree::BuildNode(std::string text, TreeNode* node) {
  text.erase(0, 1);
  const size_t blank = text.find(' ');
  node->Label = text.substr(0, blank);
  text = blank == std::string::npos ? "" : text.substr(blank + 1);

  for (size_t open; (open = FindOpen(text, 0)) != std::string::npos;) {
    const size_t close = FindClose(text, open);
    if (close == std::string::npos) FormatError(text.substr(open));
    std::string piece = text.substr(open, close - open + 1);
    text.erase(0, close + 1);
    BuildNode(std::move(piece), node->AddChild());
  }

  // The tail: the leaf's word, or only closing parentheses and blanks.
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return;
  text.erase(0, start);
  // A tail that does not end in ')' means the node was never closed.
  if (text.back() != ')') FormatError(text);
  text.pop_back();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.back() == ')') text.pop_back();
  if (text.empty()) return;
  // A word may be followed by "[n]"; the bracket is not part of it.
  size_t bracket = text.rfind('[');
  // "'THE'[3]" becomes "'THE'"; a '[' not right after a quote stays part of the word.
  if (bracket != std::string::npos && bracket > 0 && text[bracket - 1] == '\'')
    text.erase(bracket);
  node->Word = text;
  // Leaves are added as they are built, left to right, and once per word, so the index of a word
  // in the sentence is its index in the leaf list.
  AddLeaf(node);
}

TreeNode* ParseTree::GetLeaf(int iLeaf) const {
  // Leaf indices start at 0; out-of-range indices give null.
  if (iLeaf < 0 || iLeaf >= static_cast<int>(m_vLeaves.size())) return nullptr;
  return m_vLeaves[static_cast<size_t>(iLeaf)];
}

std::string ParseTree::UpperCase(const std::string& word) const {
  return m_UpperCase ? m_UpperCase(word) : ByteUpperCase(word);
}

// Depth first, with the last child explored first; only a leaf whose whole quoted text equals the
// upper-cased word matches, so a multi-word leaf is not found by one of its words.
TreeNode* ParseTree::FindNode(std::string szWord) const {
  const std::string quoted = "'" + UpperCase(szWord) + "'";
  std::vector<TreeNode*> stack;
  stack.push_back(Root.get());
  while (!stack.empty()) {
    TreeNode* n = stack.back();
    stack.pop_back();
    if (!n) continue;
    if (n->Word == quoted) return n;
    for (auto& child : n->Children) stack.push_back(child.get());
  }
  return nullptr;
}

POS_TYPE ParseTree::getPOSofWord(std::string& szWord) const {
  const TreeNode* n = FindNode(szWord);
  return n ? n->GetPOS() : POS_TYPE_NONE;
}

std::string ParseTree::GetCommonRule(int iPos1, int iPos2) const {
  // Positions start at 1. Two positions inside the same multi-word leaf reach the same node, which
  // has no common parent with itself, so the result is "".
  TreeNode* a = GetLeaf(iPos1 - 1);
  TreeNode* b = GetLeaf(iPos2 - 1);
  if (!a || !b) return "";
  TreeNode* common = a->GetFirstCommonParent(b);
  return common ? common->Label : "";
}

std::string ParseTree::TreeToString() const {
  std::ostringstream out;
  PrintNode(Root.get(), out);
  return out.str();
}

void ParseTree::PrintTree() const { std::cout << TreeToString(); }
