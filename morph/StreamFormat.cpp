// morph/StreamFormat.cpp
#include "morph/StreamFormat.h"

#include <cstring>

namespace morph {

namespace {

// Splits one reading "lemma<t1><t2>+lemma<t3># queue" into its parts.
std::vector<Part> parseReading(const std::string& text) {
  // Begins with one empty part; each unescaped "+" outside a tag starts another.
  std::vector<Part> parts(1);
  std::string queue;
  enum { Lemma, Tag, Queue } where = Lemma;
  std::string tag;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An escaped character goes into whatever is being built at that point and never changes the
    // state.
    if (c == '\\' && i + 1 < text.size()) {
      c = text[++i];
      if (where == Tag) tag += c;
      else if (where == Queue) queue += c;
      else parts.back().lemma += c;
      continue;
    }
    // Inside a tag only ">" has a meaning; a "<" there is kept as tag text.
    if (where == Tag) {
      if (c == '>') {
        parts.back().tags.push_back(tag);
        tag.clear();
        where = Lemma;
      } else {
        tag += c;
      }
    } else if (c == '<') {
      where = Tag;
    } else if (c == '+') {
      // The queue belongs to the part before the "+": "give<vblex># up+it<prn>" gives the lemma
      // "give up" (the blank after "#" is kept), followed by the part "it".
      parts.back().lemma += queue;
      queue.clear();
      parts.emplace_back();
      where = Lemma;
    } else if (c == '#' && !parts.back().tags.empty()) {
      where = Queue;
    } else if (where == Queue) {
      queue += c;
    } else {
      // A "#" counts as a queue mark only after the part has a tag, so a "#" inside a lemma such
      // as "C#" stays in the lemma.
      parts.back().lemma += c;
    }
  }
  // The queue of the last part, if any, is added the same way.
  parts.back().lemma += queue;
  return parts;
}

}  // namespace

// Text outside units builds up as the next unit's blank, with the backslash of each escape
// dropped.
std::vector<Unit> parseUnits(const std::string& output) {
  std::vector<Unit> units;
  std::string blank;
  std::size_t i = 0;
  const std::size_t n = output.size();
  while (i < n) {
    char c = output[i];
    if (c == '\\' && i + 1 < n) {
      blank += output[i + 1];
      i += 2;
      continue;
    }
    if (c != '^') {
      blank += c;
      ++i;
      continue;
    }
    // One unit: fields split at unescaped "/" up to the unescaped "$".
    std::vector<std::string> fields(1);
    ++i;
    bool closed = false;
    while (i < n) {
      char d = output[i];
      // Inside a unit, escapes are kept whole so that an escaped "/" or "$" neither splits nor
      // ends it; unescapeText and parseReading resolve them later.
      if (d == '\\' && i + 1 < n) {
        fields.back() += d;
        fields.back() += output[i + 1];
        i += 2;
        continue;
      }
      ++i;
      if (d == '$') {
        closed = true;
        break;
      }
      if (d == '/') fields.emplace_back();
      else fields.back() += d;
    }
    // A unit without its "$" ends parsing, and that unit and the blank before it are dropped.
    if (!closed) break;
    Unit unit;
    unit.blank = std::move(blank);
    blank.clear();
    unit.surface = unescapeText(fields[0]);
    for (std::size_t k = 1; k < fields.size(); ++k) {
      // Empty fields and fields starting with "*" give no reading, so an unknown word ends up with
      // an empty `readings`.
      if (fields[k].empty() || fields[k][0] == '*') continue;
      unit.readings.push_back(parseReading(fields[k]));
    }
    units.push_back(std::move(unit));
  }
  return units;
}

std::string escapeText(const std::string& text) {
  static const char kSpecial[] = "\\^$/<>@[]{}*#+~";
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    // The processor answers each NUL-terminated segment, so a NUL inside a request would end it
    // early; a blank takes its place.
    if (c == '\0') {
      out += ' ';
      continue;
    }
    if (std::strchr(kSpecial, c)) out += '\\';
    out += c;
  }
  return out;
}

// Lead bytes C0, C1 and F5 to FF are rejected outright. For example, C3 A9 decodes to U+00E9 and
// is accepted, while E0 80 80 decodes to 0, below 0x800, and is rejected as overlong.
bool isUtf8(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len;
    unsigned long cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text is rejected.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string unescapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end is kept as it is.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace morph
