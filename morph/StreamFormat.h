// morph/StreamFormat.h
// The lttoolbox stream format: lexical units written ^surface/reading/...$
// between blanks, with a backslash before each special character.
#pragma once

#include <string>
#include <vector>

namespace morph {

// One lemma with its tags; a reading joined with "+" has several parts.
struct Part {
  std::string lemma;  // a multiword's queue ("give<vblex># up") is added back
  std::vector<std::string> tags;
};

struct Unit {
  std::string blank;    // the text between the previous unit and this one
  std::string surface;  // the word(s) as they stood in the input
  std::vector<std::vector<Part>> readings;  // empty for an unknown word
};

// The units of analyser output, in order. Text after the last unit is
// dropped.
std::vector<Unit> parseUnits(const std::string& output);

// `text` with a backslash before every character the processor would read
// as markup, and NULs turned into blanks.
std::string escapeText(const std::string& text);

// Whether `text` is well-formed UTF-8 (the processor stops on anything
// else).
bool isUtf8(const std::string& text);

// `text` with backslash escapes resolved.
std::string unescapeText(const std::string& text);

}  // namespace morph
