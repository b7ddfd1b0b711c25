// morph/TagTable.cpp
#include "morph/TagTable.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace morph {

namespace {

// Only A to Z are changed; bytes above 0x7F pass through unchanged.
std::string asciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Words the dictionary does not inflect for a feature are listed under a
// value that stands for all of them: a structure asking for (gen f) of a
// word listed as <mf> finds it only under that value.
const Feature kCommonValues[] = {{"gen", "mf"}, {"num", "sp"}};

}  // namespace

// Lowers A to Z and the two-byte UTF-8 capitals led by 0xC3. For example, C3 81 (Á) becomes C3 A1
// (á). Other letters are left as they are.
std::string lowerText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == 0xC3 && i + 1 < text.size()) {
      // U+00C0..U+00DE are the Latin-1 capitals (U+00D7 is the sign x);
      // their small letters are 0x20 further on.
      unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
      out += static_cast<char>(c);
      out += static_cast<char>(d);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool TagTable::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the tag table";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, error);
}

// The table is built in a local and moved into *this only when the whole text parses, so a failed
// parse leaves the previous table in place.
bool TagTable::parse(const std::string& text, const std::string& name, std::string& error) {
  TagTable table;
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    // A "#" anywhere starts a comment, so no field can contain one.
    auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.empty()) continue;
    const std::string where = name + ":" + std::to_string(lineno) + ": ";
    if (f[0] == "DEFAULT") {
      if (f.size() != 4) {
        error = where + "expected DEFAULT, a category, a feature and a value";
        return false;
      }
      // Category, feature and value are all lower-cased; several DEFAULT lines for one category
      // are kept in file order.
      table.defaults_[asciiLower(f[1])].emplace_back(asciiLower(f[2]), asciiLower(f[3]));
      continue;
    }
    if (f[0] == "ORDER") {
      if (f.size() < 3) {
        error = where + "expected ORDER, a category and at least one tag or feature";
        return false;
      }
      Order order;
      order.category = asciiLower(f[1]);
      // Items keep their case because tag names are matched exactly; only the category is
      // lower-cased.
      order.items.assign(f.begin() + 2, f.end());
      table.orders_.push_back(std::move(order));
      continue;
    }
    // In a tag line the tag keeps its case, the feature is lower-cased and the value is stored as
    // written; the lowered copy is made after all lines are read.
    if (f.size() != 3) {
      error = where + "expected TAG FEATURE VALUE, found " + std::to_string(f.size()) + " fields";
      return false;
    }
    const std::string feature = asciiLower(f[1]);
    Features& features = table.tags_[f[0]];
    // Records each tag on its first line, so the tables derived below follow file order rather
    // than map order.
    if (features.empty()) table.tagOrder_.push_back(f[0]);
    for (const Feature& known : features)
      if (known.first == feature) {
        error = where + "tag " + f[0] + " already sets " + feature;
        return false;
      }
    features.emplace_back(feature, f[2]);
    table.featureNames_.insert(feature);
  }
  // Checked after all lines are read, so a DEFAULT or ORDER line may come before the lines it
  // refers to.
  for (const auto& [category, defaults] : table.defaults_)
    for (const Feature& d : defaults)
      if (!table.featureNames_.count(d.first)) {
        error = name + ": DEFAULT " + category + ": " + d.first + " is not a feature";
        return false;
      }
  for (const Order& order : table.orders_)
    for (const std::string& item : order.items)
      if (!table.tags_.count(item) && !table.featureNames_.count(item)) {
        error =
            name + ": ORDER " + order.category + ": " + item + " is neither a tag nor a feature";
        return false;
      }
  for (const std::string& tag : table.tagOrder_) {
    // lowered_ holds the tag's features with lower-case values; carriers_ lists, for each feature,
    // the tags setting it in file order.
    Features& lowered = table.lowered_[tag];
    for (const Feature& f : table.tags_[tag]) {
      lowered.emplace_back(f.first, asciiLower(f.second));
      table.carriers_[f.first].push_back(tag);
    }
    // The first tag whose only feature is exactly a common value becomes that feature's common
    // tag; for example, the line "mf gen mf" makes mf the common tag for gen.
    for (const Feature& common : kCommonValues)
      if (lowered.size() == 1 && lowered[0] == common && !table.commonTags_.count(common.first))
        table.commonTags_[common.first] = tag;
  }
  *this = std::move(table);
  return true;
}

const Features* TagTable::featuresOf(const std::string& tag) const {
  auto it = tags_.find(tag);
  return it == tags_.end() ? nullptr : &it->second;
}

// Features come in tag order, and the first tag that sets a feature wins: tags n (pos n), pl (num
// pl) and then sg (num sg) give (pos n) (num pl). Tags without a line are skipped and, when
// `unknown` is given, listed there.
Features TagTable::analyse(const std::vector<std::string>& tags,
                           std::vector<std::string>* unknown) const {
  Features out;
  for (const std::string& tag : tags) {
    const Features* features = featuresOf(tag);
    if (!features) {
      if (unknown) unknown->push_back(tag);
      continue;
    }
    for (const Feature& f : *features) {
      bool set =
          std::any_of(out.begin(), out.end(), [&](const Feature& o) { return o.first == f.first; });
      if (!set) out.push_back(f);
    }
  }
  return out;
}

// Among the tags that set `feature`, picks one whose every feature matches `values`, preferring
// the one with the most features. It returns "" when `values` lacks the feature or no tag fits.
std::string TagTable::pick(const std::string& feature,
                           const std::map<std::string, std::string>& values,
                           const std::string& preferred) const {
  auto wanted = values.find(feature);
  if (wanted == values.end()) return "";
  std::string best;
  std::size_t bestSize = 0;
  auto carriers = carriers_.find(feature);
  if (carriers == carriers_.end()) return "";
  for (const std::string& tag : carriers->second) {
    const Features& features = lowered_.at(tag);
    bool carries = false;
    bool fits = true;
    for (const Feature& f : features) {
      auto v = values.find(f.first);
      if (v == values.end() || v->second != f.second) {
        fits = false;
        break;
      }
      if (f.first == feature) carries = true;
    }
    if (!carries || !fits) continue;
    // A tag that fits sets at least one feature, so it always beats the empty start. On equal size
    // the earlier tag stays, unless the later one is `preferred`.
    if (features.size() > bestSize || (features.size() == bestSize && tag == preferred)) {
      best = tag;
      bestSize = features.size();
    }
  }
  return best;
}

std::vector<std::vector<std::string>> TagTable::generate(const Features& structure) const {
  std::map<std::string, std::string> values;
  // Names and values are lower-cased to match the table; without a pos no sequence can be built.
  for (const Feature& f : structure) values.emplace(asciiLower(f.first), asciiLower(f.second));
  std::vector<std::vector<std::string>> out;
  auto pos = values.find("pos");
  if (pos == values.end()) return out;
  sequencesFor(values, out);
  // A word given without a feature its forms need (a determiner without
  // number, a verb without tense) is generated with the category's default
  // values, after the sequences without them: first each missing default
  // alone, then in twos, then all of them.
  auto defaults = defaults_.find(pos->second);
  if (defaults == defaults_.end()) return out;
  std::vector<Feature> missing;
  for (const Feature& d : defaults->second)
    if (!values.count(d.first)) missing.push_back(d);
  // At most the first 8 missing defaults are used, which bounds the subsets at 255.
  const std::size_t n = std::min<std::size_t>(missing.size(), 8);
  std::vector<unsigned> subsets;
  // The masks 1 to 2^n - 1 are stable-sorted by their number of set bits. For n = 3 this gives 1,
  // 2, 4, then 3, 5, 6, then 7: each default alone, then pairs, then all.
  for (unsigned mask = 1; mask < (1u << n); ++mask) subsets.push_back(mask);
  auto bits = [](unsigned mask) {
    int count = 0;
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
  };
  std::stable_sort(subsets.begin(), subsets.end(),
                   [&bits](unsigned a, unsigned b) { return bits(a) < bits(b); });
  for (unsigned mask : subsets) {
    // `missing` holds only names absent from `values`, so filling never overrides what the request
    // gave.
    std::map<std::string, std::string> filled = values;
    for (std::size_t i = 0; i < n; ++i)
      if (mask & (1u << i)) filled.emplace(missing[i].first, missing[i].second);
    sequencesFor(filled, out);
  }
  return out;
}

// Each ORDER line for the requested category gives one sequence. The caller guarantees that
// `values` has a pos.
void TagTable::sequencesFor(const std::map<std::string, std::string>& values,
                            std::vector<std::vector<std::string>>& out) const {
  auto pos = values.find("pos");
  auto add = [&out](std::vector<std::string> seq) {
    // Empty sequences and repeats of one already in `out` are not added, so earlier, more direct
    // sequences keep their place.
    if (!seq.empty() && std::find(out.begin(), out.end(), seq) == out.end())
      out.push_back(std::move(seq));
  };
  std::vector<std::vector<std::string>> plain;
  for (const Order& order : orders_) {
    if (order.category != pos->second) continue;
    std::vector<std::string> seq;
    std::set<std::string> covered;
    auto take = [&](const std::string& tag) {
      seq.push_back(tag);
      // Records the features the chosen tag sets, so that a later feature item already covered by
      // it, such as a category tag carrying num, is not added twice.
      for (const Feature& f : tags_.at(tag)) covered.insert(f.first);
    };
    bool haveCategory = false;
    for (const std::string& item : order.items) {
      // A name may be both a tag and a feature (num): the first category
      // tag of the line is the category's place, other features are
      // features.
      const Features* features = featuresOf(item);
      bool categoryTag = features && std::any_of(features->begin(), features->end(),
                                                 [](const Feature& f) { return f.first == "pos"; });
      if (categoryTag && !haveCategory) {
        haveCategory = true;
        // The category tag is picked on pos with the listed item preferred on ties; if none fits,
        // the listed item itself is used.
        std::string tag = pick("pos", values, item);
        take(tag.empty() ? item : tag);
      } else if (featureNames_.count(item)) {
        if (covered.count(item)) continue;
        std::string tag = pick(item, values, "");
        // A feature for which no tag fits is left out of the sequence rather than failing it.
        if (!tag.empty()) take(tag);
      } else {
        // An item that is neither a category tag nor a feature is a fixed tag and goes in as
        // written.
        seq.push_back(item);
      }
    }
    plain.push_back(seq);
    add(seq);
  }
  // Then the same sequences with the common values, one feature at a time
  // and both together.
  for (const auto& seq : plain) {
    // For gen, then num, every variant so far gets a copy with that feature's single-feature tags
    // replaced by the common tag. For example, <n><f><pl> with the common tags mf and sp adds
    // <n><mf><pl>, <n><f><sp> and <n><mf><sp>.
    std::vector<std::vector<std::string>> variants{seq};
    for (const Feature& common : kCommonValues) {
      // The count is fixed first, so copies made in this round are not changed again for the same
      // feature.
      std::size_t n = variants.size();
      for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::string> v = variants[i];
        bool changed = false;
        auto commonTag = commonTags_.find(common.first);
        if (commonTag == commonTags_.end()) continue;
        for (std::string& tag : v) {
          const Features* features = featuresOf(tag);
          if (!features || features->size() != 1 || (*features)[0].first != common.first ||
              tag == commonTag->second)
            continue;
          tag = commonTag->second;
          changed = true;
        }
        // Only a copy that actually changed is kept, so a sequence without such tags adds no
        // duplicate.
        if (changed) variants.push_back(v);
      }
    }
    for (auto& v : variants) add(v);
  }
}

}  // namespace morph
