// tests/morph/TagTableTest.cpp
// The tag table: reading it, tags to features, features to tag sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morph/TagTable.h"

namespace {

using morph::Features;
using morph::TagTable;

const std::string kTable = std::string(REFINE_TEST_SRC) + "/../../morph/tags/eng-spa.tags";

std::string Join(const std::vector<std::string>& tags) {
  std::string out;
  for (const auto& t : tags) out += "<" + t + ">";
  return out;
}

std::string Text(const Features& fs) {
  std::string out;
  for (const auto& f : fs) out += "(" + f.first + " " + f.second + ")";
  return out;
}

TEST(TagTable, TheRepositoryTableReads) {
  TagTable t;
  std::string error;
  ASSERT_TRUE(t.load(kTable, error)) << error;
  ASSERT_NE(nullptr, t.featuresOf("vbser"));
  EXPECT_EQ("(pos V)(vtype ser)", Text(*t.featuresOf("vbser")));
  EXPECT_EQ(nullptr, t.featuresOf("ij"));
}

TEST(TagTable, TagsToFeatures) {
  TagTable t;
  std::string error;
  ASSERT_TRUE(t.load(kTable, error)) << error;
  struct Case {
    std::vector<std::string> tags;
    const char* features;
    const char* unknown;
  } cases[] = {
      {{"n", "pl"}, "(pos N)(num pl)", ""},
      {{"vbser", "past", "p3", "sg"}, "(pos V)(vtype ser)(tense past)(pers 3)(num sg)", ""},
      {{"adj", "sint", "comp"}, "(pos ADJ)(degree comp)", "<sint>"},
      {{"np", "ant", "m", "sg"}, "(pos N)(ntype proper)(gen m)(num sg)", "<ant>"},
      // The first tag to set a feature wins.
      {{"prs", "pri"}, "(tense pres)(mood subj)", ""},
      {{"ij"}, "", "<ij>"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> unknown;
    EXPECT_EQ(c.features, Text(t.analyse(c.tags, &unknown))) << Join(c.tags);
    EXPECT_EQ(c.unknown, Join(unknown)) << Join(c.tags);
  }
}

TEST(TagTable, FeaturesToTagSequences) {
  TagTable t;
  std::string error;
  ASSERT_TRUE(t.load(kTable, error)) << error;
  struct Case {
    Features structure;
    std::vector<std::string> sequences;
  } cases[] = {
      // Values in any case; then the common-gender and invariable variants.
      {{{"pos", "N"}, {"gen", "M"}, {"num", "PL"}},
       {"<n><m><pl>", "<n><mf><pl>", "<n><m><sp>", "<n><mf><sp>"}},
      // pri comes before pres in the table; ifi before past.
      {{{"pos", "V"}, {"tense", "pres"}, {"pers", "3"}, {"num", "pl"}},
       {"<vblex><pri><p3><pl>", "<vblex><pri><pl>", "<vblex><pri><p3><sp>", "<vblex><pri><sp>"}},
      {{{"pos", "V"}, {"tense", "past"}}, {"<vblex><ifi>"}},
      // The more specific tag: vbser for (vtype ser), prs with (mood subj),
      // whose mood then needs no tag of its own.
      {{{"pos", "V"}, {"vtype", "ser"}, {"tense", "pres"}, {"mood", "subj"}, {"pers", "1"}},
       {"<vbser><prs><p1>", "<vbser><prs>"}},
      // Imperative: a mood without a tense.
      {{{"pos", "V"}, {"mood", "imp"}, {"pers", "2"}, {"num", "sg"}},
       {"<vblex><imp><p2><sg>", "<vblex><imp><sg>", "<vblex><imp><p2><sp>", "<vblex><imp><sp>"}},
      // A value no tag has is left out.
      {{{"pos", "ADJ"}, {"gen", "x"}}, {"<adj>"}},
      {{{"pos", "PREP"}}, {"<pr>"}},
      // A numeral: dos is listed as common gender and invariable.
      {{{"pos", "NUM"}, {"gen", "mf"}, {"num", "pl"}}, {"<num><mf><pl>", "<num><mf><sp>"}},
      // No category, or one without an ORDER line.
      {{{"gen", "m"}}, {}},
      {{{"pos", "INTERJ"}}, {}},
  };
  // The sequences with the category's defaults follow (tested below).
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& seq : t.generate(c.structure)) got.push_back(Join(seq));
    if (got.size() > c.sequences.size()) got.resize(c.sequences.size());
    EXPECT_EQ(c.sequences, got) << Text(c.structure);
  }
}

// Features a structure lacks are filled with the category's defaults, after
// the sequences without them: each missing default alone, then two, ...;
// a feature the structure has keeps its value.
TEST(TagTable, DefaultsFillMissingFeaturesLast) {
  TagTable t;
  std::string error;
  ASSERT_TRUE(t.parse("det pos DET\ndef dtype def\nm gen m\nf gen f\nsg num sg\npl num pl\n"
                      "vblex pos V\ninf tense inf\npri tense pres\np3 pers 3\n"
                      "ORDER DET det dtype gen num\nORDER V vblex tense pers num\n"
                      "DEFAULT DET gen m\nDEFAULT DET num sg\n"
                      "DEFAULT V tense inf\nDEFAULT V pers 3\nDEFAULT V num sg\n",
                      "t", error))
      << error;
  struct Case {
    Features structure;
    std::vector<std::string> sequences;
  } cases[] = {
      {{{"pos", "DET"}, {"dtype", "def"}},
       {"<det><def>", "<det><def><m>", "<det><def><sg>", "<det><def><m><sg>"}},
      {{{"pos", "DET"}, {"gen", "F"}}, {"<det><f>", "<det><f><sg>"}},
      {{{"pos", "DET"}, {"gen", "f"}, {"num", "pl"}}, {"<det><f><pl>"}},
      {{{"pos", "V"}, {"tense", "pres"}},
       {"<vblex><pri>", "<vblex><pri><p3>", "<vblex><pri><sg>", "<vblex><pri><p3><sg>"}},
      {{{"pos", "V"}},
       {"<vblex>", "<vblex><inf>", "<vblex><p3>", "<vblex><sg>", "<vblex><inf><p3>",
        "<vblex><inf><sg>", "<vblex><p3><sg>", "<vblex><inf><p3><sg>"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& seq : t.generate(c.structure)) got.push_back(Join(seq));
    EXPECT_EQ(c.sequences, got) << Text(c.structure);
  }
}

TEST(TagTable, FaultyTablesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"n pos N\npl num\n", "t:2: expected TAG FEATURE VALUE, found 2 fields"},
      {"n pos N extra\n", "t:1: expected TAG FEATURE VALUE, found 4 fields"},
      {"n pos N\nn pos V\n", "t:2: tag n already sets pos"},
      {"n pos N\nORDER N\n", "t:2: expected ORDER, a category and at least one tag or feature"},
      {"n pos N\nORDER N n gen\n", "t: ORDER n: gen is neither a tag nor a feature"},
      {"n pos N\nDEFAULT N gen\n", "t:2: expected DEFAULT, a category, a feature and a value"},
      {"n pos N\nDEFAULT N gen m\n", "t: DEFAULT n: gen is not a feature"},
  };
  for (const auto& c : cases) {
    TagTable t;
    std::string error;
    EXPECT_FALSE(t.parse(c.text, "t", error)) << c.text;
    EXPECT_EQ(c.error, error);
  }
  TagTable t;
  std::string error;
  ASSERT_TRUE(t.parse("# comment only\n\n n  pos  N # trailing\nORDER N n\n", "t", error));
  EXPECT_FALSE(t.load("/nonexistent/x.tags", error));
  EXPECT_EQ("/nonexistent/x.tags: cannot open the tag table", error);
  // A failed read keeps the table read before.
  EXPECT_NE(nullptr, t.featuresOf("n"));
}

TEST(TagTable, LowerText) {
  EXPECT_EQ("niño ñandú ×", morph::lowerText("NIÑO ÑANDÚ ×"));
  EXPECT_EQ("perro", morph::lowerText("PERRO"));
}

}  // namespace
