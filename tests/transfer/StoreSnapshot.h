// tests/transfer/StoreSnapshot.h
// The engine's rule store as text, for comparing stores.
#pragma once

#include <sstream>
#include <string>

#include "transfer/engine/TransferEngine.h"

namespace testsupport {

inline std::string IdsInOrder(const TransferEngine& e) {
  std::string out;
  for (const auto& r : e.rules) out += r->ruleid + " ";
  return out;
}

// Groups as "lhs[first..]:members" with rule IDs, and the two indices.
inline std::string Groups(const TransferEngine& e) {
  std::ostringstream os;
  for (std::size_t g = 0; g < e.parsegroups.size(); ++g) {
    os << g << ":";
    for (unsigned n : e.parsegroups[g]->trules) os << " " << e.rules[n]->ruleid;
    os << "\n";
  }
  for (const auto* index : {&e.rulefinder, &e.srclexicon})
    for (const auto& [first, groups] : *index) {
      os << first << " ->";
      for (unsigned g : groups) os << " " << g;
      os << "\n";
    }
  return os.str();
}

// Everything the store holds, as text: rules in order with their numbers,
// groups with members and scores, the indices, and the written rules.
inline std::string Snapshot(const TransferEngine& e) {
  std::ostringstream os;
  os << IdsInOrder(e) << "\n" << Groups(e);
  for (const auto& g : e.parsegroups) os << g->score << " ";
  os << "\n";
  for (const auto& [id, number] : e.rulelookup) os << id << "=" << number << " ";
  os << "\n";
  for (const auto& [name, indices] : e.ruleids) {
    os << name << ":";
    for (int i : indices) os << " " << i;
    os << "\n";
  }
  os << e.getAllRules() << e.getAllLexicalRules();
  return os.str();
}

}  // namespace testsupport
