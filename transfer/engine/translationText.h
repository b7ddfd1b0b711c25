// transfer/engine/translationText.h
#pragma once

#include <string>

// Small text helpers shared by the translation entry points.
namespace translationtext {

// Replaces `from` by `to` until `from` no longer occurs.
inline void replaceRepeatedly(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // A replacement can form a new occurrence just before it.
    at = at >= from.size() ? at - from.size() + 1 : 0;
  }
}

// Every run of blanks becomes one blank.
inline void collapseSpaces(std::string& text) { replaceRepeatedly(text, "  ", " "); }

// The clean-up of a chunk's translation before it is listed: no blank before
// a comma, '' as a double quote, underscores of compounds as blanks, single
// blanks.
inline std::string chunkText(std::string text) {
  replaceRepeatedly(text, " ,", ",");
  replaceRepeatedly(text, "''", "\"");
  replaceRepeatedly(text, "_", " ");
  collapseSpaces(text);
  return text;
}

inline std::string escapeQuotes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

inline bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace translationtext
