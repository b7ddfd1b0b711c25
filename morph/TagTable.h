// morph/TagTable.h
// The mapping between lttoolbox tags and features, read from a tag table
// (see morph/tags/eng-spa.tags for the format and its rules).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace morph {

// One (feature value) pair; features are lower case, values as written.
using Feature = std::pair<std::string, std::string>;
using Features = std::vector<Feature>;

class TagTable {
 public:
  // Reads a table; false with `error` naming the file and line of the first
  // fault. A table read before is replaced only on success.
  bool load(const std::string& path, std::string& error);
  bool parse(const std::string& text, const std::string& name, std::string& error);

  // The features of a tag, or null for a tag without a line.
  const Features* featuresOf(const std::string& tag) const;

  // The features carried by an analysis' tags, in tag order, each feature
  // once (the first tag that sets it wins). The category is the value of
  // pos; an analysis whose tags give no pos gets none. Tags without a line
  // are put in `unknown`.
  Features analyse(const std::vector<std::string>& tags, std::vector<std::string>* unknown) const;

  // Tag sequences for a structure's features (pos among them), best first:
  // one per ORDER line of its category, then the same with the category's
  // DEFAULT values for features the structure lacks. Empty when the category has no
  // ORDER line. Lookups ignore case, so upper-cased structures match.
  std::vector<std::vector<std::string>> generate(const Features& structure) const;

  // Every feature name that some tag sets (pos included), lower case.
  const std::set<std::string>& featureNames() const { return featureNames_; }

 private:
  struct Order {
    std::string category;
    std::vector<std::string> items;  // tags and feature names
  };

  // The tag for `feature` (or for the category, when feature is "pos")
  // given the structure's values; "" when none fits. `preferred` wins ties.
  std::string pick(const std::string& feature, const std::map<std::string, std::string>& values,
                   const std::string& preferred) const;
  // Appends the sequences of every ORDER line of the category for these
  // values, each followed by its variants with the common values.
  void sequencesFor(const std::map<std::string, std::string>& values,
                    std::vector<std::vector<std::string>>& out) const;

  std::map<std::string, Features> tags_;
  std::vector<std::string> tagOrder_;  // tags in file order, each once
  // For generation: tags' features with lower-case values, the tags that
  // set each feature (file order), and the tag of each common value.
  std::map<std::string, Features> lowered_;
  std::map<std::string, std::vector<std::string>> carriers_;
  std::map<std::string, std::string> commonTags_;
  std::vector<Order> orders_;
  // category -> (feature, value) to generate with when the structure has
  // no value for the feature (DEFAULT lines, file order).
  std::map<std::string, Features> defaults_;
  std::set<std::string> featureNames_;
};

// ASCII and Latin-1 letters lower-cased (upper-case structures back to
// dictionary forms); other bytes kept.
std::string lowerText(const std::string& text);

}  // namespace morph
