// tests/rules/ParseTreeTest.cpp
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rules/ParseTree.h"

namespace {

// Labels are category and rule ID, words are quoted in upper case, and the whole tree is wrapped
// in one extra pair of parentheses.
const char* const kDogBarks =
    "((S,1 (NP,8 (DET,23 'THE') (N,1234 'DOG') ) (VP,3 (V,99 'BARKS') ) ) )";

ParseTree Tree(const std::string& text) {
  ParseTree t;
  t.ProcessCStructureIntoTree(text);
  return t;
}

// "label word" of every leaf position, in order.
std::string Leaves(const ParseTree& t) {
  std::string s;
  for (int i = 0; i < t.GetNumLeaves(); ++i)
    s += (i ? " | " : "") + t.GetLeaf(i)->Label + " " + t.GetLeaf(i)->Word;
  return s;
}

TEST(ParseTree, ReadsTheExampleTree) {
  ParseTree t = Tree(kDogBarks);
  EXPECT_EQ(kDogBarks, t.GetCStructure());
  ASSERT_NE(nullptr, t.GetRoot());
  // The doubled "((" at the start leaves its second parenthesis in the root's label, while inner
  // labels such as "NP,8" have none.
  EXPECT_EQ("(S,1", t.GetRoot()->Label);
  EXPECT_EQ(nullptr, t.GetRoot()->Parent);
  EXPECT_EQ(2u, t.GetRoot()->Children.size());
  // Interior nodes hold the marker "iNtErIoR" as their word instead of a quoted word.
  EXPECT_EQ("iNtErIoR", t.GetRoot()->Children[0]->Word);
  EXPECT_EQ("DET,23 'THE' | N,1234 'DOG' | V,99 'BARKS'", Leaves(t));
  EXPECT_EQ("V,99", t.GetLeaf(2)->Label);
  // Leaf indices run from 0 to GetNumLeaves() - 1, and an index outside that range on either side
  // gives nullptr.
  EXPECT_EQ(nullptr, t.GetLeaf(3));
  EXPECT_EQ(nullptr, t.GetLeaf(-1));
  // Each node opens on a new line, a leaf's word follows its label, and closing parentheses gather
  // after the last leaf of each branch.
  EXPECT_EQ(
      "\n((S,1 \n(NP,8 \n(DET,23 'THE')\n(N,1234 'DOG'))\n(VP,3 \n(V,99 'BARKS')))",
      t.TreeToString());
}

TEST(ParseTree, LeafForms) {
  struct Case {
    const char* text;
    const char* rootLabel;
    const char* leaves;
  };
  // A tree without the doubled outer parentheses has no "(" in its root label. A trailing "[2]" is
  // dropped from the word while ":2" stays in the label. The empty word '' yields no leaf, so the
  // later leaf moves down to index 0.
  const Case kCases[] = {
      // A one-word tree: the root is the only leaf.
      {"((N,1234 'DOG') )", "(N,1234", "(N,1234 'DOG'"},
      // A sentence translated by one lexical rule alone.
      {"(N,5 'CASA')", "N,5", "N,5 'CASA'"},
      // Source positions after the rule ID, and the "[n]" form.
      {"((NP,1 (N,1234:2 'DOG'[2]) ) )", "(NP,1", "N,1234:2 'DOG'"},
      {"((S,1 (LITERAL 'A') (V,2 'VA') ) )", "(S,1", "LITERAL 'A' | V,2 'VA'"},
      // A multi-word entry stands for each of its words; an empty one for none.
      {"((NP,1 (N,7 'SISTEMA 2-3-5') (ADJ,3 'NUEVO') ) )", "(NP,1",
       "N,7 'SISTEMA 2-3-5' | N,7 'SISTEMA 2-3-5' | ADJ,3 'NUEVO'"},
      {"((NP,1 (DET,2 '') (N,4 'CASA') ) )", "(NP,1", "N,4 'CASA'"},
      // Parentheses and apostrophes inside words.
      {"((S,1 (PUNCT,1 ')') (PUNCT,2 '(') (V,3 'DON'T') ) )", "(S,1",
       "PUNCT,1 ')' | PUNCT,2 '(' | V,3 'DON'T'"},
  };
  for (const Case& c : kCases) {
    ParseTree t = Tree(c.text);
    EXPECT_EQ(c.rootLabel, t.GetRoot()->Label) << c.text;
    EXPECT_EQ(c.leaves, Leaves(t)) << c.text;
  }
}

TEST(ParseTree, Queries) {
  ParseTree t = Tree(kDogBarks);
  // Positions count leaves from 1: (1,2) is THE and DOG under NP,8, and (2,3) is DOG and BARKS,
  // joined only at the root. Equal positions, 0, or a position past the third leaf give an empty
  // string.
  EXPECT_EQ("NP,8", t.GetCommonRule(1, 2));
  EXPECT_EQ("(S,1", t.GetCommonRule(2, 3));
  EXPECT_EQ("", t.GetCommonRule(2, 2));
  EXPECT_EQ("", t.GetCommonRule(0, 1));
  EXPECT_EQ("", t.GetCommonRule(1, 4));

  std::string dog = "dog", cat = "cat";
  // The lower-case argument matches 'DOG' because words are compared after upper-casing, and the
  // stored word keeps its quotes.
  ASSERT_NE(nullptr, t.FindNode(dog));
  EXPECT_EQ("'DOG'", t.FindNode(dog)->Word);
  EXPECT_EQ(POS_TYPE_NOUN, t.getPOSofWord(dog));
  // getPOSofWord leaves its argument as given even though it compares an upper-cased form.
  EXPECT_EQ("dog", dog);
  EXPECT_EQ(POS_TYPE_NONE, t.getPOSofWord(cat));
  EXPECT_EQ(POS_TYPE_VERB, t.GetLeaf(2)->GetPOS());

  // The last occurrence of a repeated word is found.
  ParseTree twice = Tree("((S,1 (DET,1 'THE') (N,2 'DOG') (DET,1 'THE') (N,3 'CAT') ) )");
  EXPECT_EQ(twice.GetLeaf(2), twice.FindNode("the"));

  // A source position in the label does not hide the category.
  EXPECT_EQ(POS_TYPE_NOUN, Tree("((NP,1 (N,1234:2 'DOG') ) )").GetLeaf(0)->GetPOS());
}

// Upper-casing that knows the two accented letters of the tree below, as an
// engine in UTF-8 mode would upper-case them.
std::string UpperAccented(const std::string& word) {
  // ByteUpperCase leaves these two-byte UTF-8 letters unchanged, so each lower-case form is
  // replaced afterwards. Both forms have the same length, so replacing lower.size() bytes keeps
  // the rest of the string in place.
  std::string out = ByteUpperCase(word);
  for (const auto& [lower, upper] : {std::pair<std::string, std::string>{"ñ", "Ñ"}, {"é", "É"}})
    for (size_t at; (at = out.find(lower)) != std::string::npos;)
      out.replace(at, lower.size(), upper);
  return out;
}

TEST(ParseTree, FindsAccentedWordsThroughItsCaseMapping) {
  const char* const text = "((S,1 (NP,2 (PRON,1 'ÉL') ) (VP,1 (V,1 'ES') (ADJ,1 'PEQUEÑO') ) ) )";
  std::string small = "pequeño", he = "Él";
  // Byte by byte, the accented letters stay small and nothing is found.
  EXPECT_EQ(nullptr, Tree(text).FindNode(small));

  ParseTree t;
  // The mapping is set before the text is parsed. FindNode then maps "pequeño" to "PEQUEÑO" and
  // "Él" to "ÉL", matching leaves 2 and 0.
  t.SetCaseMapping(UpperAccented);
  t.ProcessCStructureIntoTree(text);
  EXPECT_EQ(t.GetLeaf(2), t.FindNode(small));
  EXPECT_EQ(t.GetLeaf(0), t.FindNode(he));
  EXPECT_EQ(POS_TYPE_ADJ, t.getPOSofWord(small));
  EXPECT_EQ("pequeño", small);
  // Copies compare the same way.
  ParseTree copy;
  // Copy assignment here and the copy constructor below both carry the mapping, and mixed case
  // such as "PEQUEñO" maps to the same key.
  copy = t;
  EXPECT_EQ(POS_TYPE_PRON, ParseTree(t).getPOSofWord(he));
  EXPECT_EQ(copy.GetLeaf(2), copy.FindNode("PEQUEñO"));
}

TEST(TreeNode, Navigation) {
  ParseTree t = Tree(kDogBarks);
  TreeNode* root = t.GetRoot();
  TreeNode* np = root->Children[0].get();
  TreeNode* vp = root->Children[1].get();
  TreeNode* the = t.GetLeaf(0);
  TreeNode* dog = t.GetLeaf(1);
  TreeNode* barks = t.GetLeaf(2);

  // GetChildPos looks only at direct children: THE sits under NP, so the root reports -1.
  EXPECT_EQ(1, root->GetChildPos(vp));
  EXPECT_EQ(-1, root->GetChildPos(the));
  EXPECT_EQ(np, the->GetFirstCommonParent(dog));
  EXPECT_EQ(root, the->GetFirstCommonParent(barks));
  EXPECT_EQ(np, the->GetFirstCommonParent(np));  // the other lies above
  // A node paired with itself or with nullptr has no common parent.
  EXPECT_EQ(nullptr, the->GetFirstCommonParent(the));
  EXPECT_EQ(nullptr, the->GetFirstCommonParent(nullptr));

  // The index starts at 7 so the test can see two outcomes. On success it is overwritten with the
  // position, under the given ancestor, of the child that leads to DOG. It is left alone when that
  // ancestor is not above DOG or is nullptr.
  int i = 7;
  EXPECT_EQ(np, dog->GetChildOfParentNodeIsIn(root, i));
  EXPECT_EQ(0, i);
  EXPECT_EQ(dog, dog->GetChildOfParentNodeIsIn(np, i));
  EXPECT_EQ(1, i);
  i = 7;
  EXPECT_EQ(nullptr, dog->GetChildOfParentNodeIsIn(vp, i));
  EXPECT_EQ(nullptr, dog->GetChildOfParentNodeIsIn(nullptr, i));
  EXPECT_EQ(7, i);

  // GetPOSofLevel replaces the vector's contents with the categories of the node and its siblings.
  // The root has no parent, so it gives an empty list, and GetNodePosOnLevel gives -1 for it.
  std::vector<POS_TYPE> level;
  dog->GetPOSofLevel(level);
  EXPECT_EQ((std::vector<POS_TYPE>{POS_TYPE_DET, POS_TYPE_NOUN}), level);
  np->GetPOSofLevel(level);
  EXPECT_EQ((std::vector<POS_TYPE>{POS_TYPE_NP, POS_TYPE_VP}), level);
  root->GetPOSofLevel(level);
  EXPECT_TRUE(level.empty());
  EXPECT_EQ(1, dog->GetNodePosOnLevel());
  EXPECT_EQ(-1, root->GetNodePosOnLevel());
}

TEST(ParseTree, EmptyTree) {
  ParseTree t;
  EXPECT_EQ(nullptr, t.GetLeaf(0));
  EXPECT_EQ(nullptr, t.FindNode("dog"));
  std::string dog = "dog";
  EXPECT_EQ(POS_TYPE_NONE, t.getPOSofWord(dog));
  EXPECT_EQ("", t.GetCommonRule(1, 2));
  EXPECT_EQ("NULL subroot\n", t.TreeToString());
}

TEST(ParseTree, CopiesAreIndependent) {
  ParseTree copy;
  {
    ParseTree original = Tree(kDogBarks);
    // The original is destroyed at the end of this block, so the checks below show that copy owns
    // its own nodes, with Parent links pointing inside the copy.
    copy = original;
    ParseTree constructed(original);
    EXPECT_EQ(Leaves(original), Leaves(constructed));
  }
  EXPECT_EQ("DET,23 'THE' | N,1234 'DOG' | V,99 'BARKS'", Leaves(copy));
  EXPECT_EQ("NP,8", copy.GetCommonRule(1, 2));
  EXPECT_EQ(copy.GetRoot(), copy.GetLeaf(2)->Parent->Parent);

  ParseTree& self = copy;
  copy = self;
  EXPECT_EQ("NP,8", copy.GetCommonRule(1, 2));

  // A node assigned its own descendant keeps a whole subtree.
  TreeNode node = *copy.GetRoot();
  // The right side is owned by node's own children. The test checks that the subtree survives the
  // assignment and that the copied children's Parent links point at node.
  node = *node.Children[0];
  EXPECT_EQ("NP,8", node.Label);
  ASSERT_EQ(2u, node.Children.size());
  EXPECT_EQ(&node, node.Children[1]->Parent);
  EXPECT_EQ("'DOG'", node.Children[1]->Word);
}

TEST(ParseTreeDeathTest, MalformedTextEndsTheProcess) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message is a regular expression, so "|", ")" and "." are escaped. The cases are text left
  // after the tree, a tree left open, empty text, and text with no parentheses at all.
  const Case kCases[] = {
      {"((S,1 (N,2 'DOG') ) x", "format error in\\|\\) x\\|: no closing right paren found\\.\n"},
      {"((S,1 (N,2 'DOG'", "format error in\\|\\(N,2 'DOG'\\|: no closing right paren found"},
      {"", "format error in\\|\\|: no closing right paren found"},
      {"S,1 'DOG'", "format error in\\|S,1 'DOG'\\|"},
  };
  // EXPECT_EXIT runs the parse in a child process and checks exit code 1 and the standard-error
  // message.
  for (const Case& c : kCases)
    EXPECT_EXIT(Tree(c.text), testing::ExitedWithCode(1), c.message) << c.text;
}

}  // namespace
