// tests/morph/StreamFormatTest.cpp
// Reading the processor's stream format, escaping for it, and the text of
// structures in replies.
#include "morph/StreamFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "morph/FSText.h"
#include "morph/Replies.h"

namespace {

// A unit as text: blank|surface|reading;reading with parts joined by +.
std::string Dump(const std::string& output) {
  std::string out;
  // A unit's blank is the text before it, so the ", \n" between two units belongs to the second
  // one, and text after the last unit appears nowhere.
  for (const morph::Unit& u : morph::parseUnits(output)) {
    out += "[" + u.blank + "|" + u.surface + "|";
    for (std::size_t r = 0; r < u.readings.size(); ++r) {
      if (r) out += ";";
      for (std::size_t p = 0; p < u.readings[r].size(); ++p) {
        if (p) out += "+";
        out += u.readings[r][p].lemma;
        // Each tag is written back in angle brackets after its lemma.
        for (const auto& t : u.readings[r][p].tags) out += "<" + t + ">";
      }
    }
    out += "]";
  }
  return out;
}

TEST(StreamFormat, Units) {
  struct Case {
    const char* output;
    const char* units;
  } cases[] = {
      {"^dogs/dog<n><pl>$", "[|dogs|dog<n><pl>]"},
      {"^xyzzy/*xyzzy$", "[|xyzzy|]"},
      {"^don't/do<vbdo><pres>+not<adv>$", "[|don't|do<vbdo><pres>+not<adv>]"},
      {"^gave up/give<vblex><past># up$", "[|gave up|give up<vblex><past>]"},
      {" ^a/a<det>$, \n^b/b<n>/b<adj>$ tail", "[ |a|a<det>][, \n|b|b<n>;b<adj>]"},
      // Escaped markup is text.
      {"\\[^\\^x\\$/\\/y<n>$", "[[|^x$|/y<n>]"},
      // An unfinished unit ends the output.
      {"^a/a<n>$ ^b/b<n>", "[|a|a<n>]"},
  };
  // As the cases show, an unknown word marked with * has no readings, and the part after # joins
  // the lemma ahead of the tags.
  for (const auto& c : cases) EXPECT_EQ(c.units, Dump(c.output)) << c.output;
}

TEST(StreamFormat, EscapingRoundTrip) {
  // Every markup character gets a backslash in front of it, while the space stays as it is.
  const std::string text = "a^b$c/d<e>f@g[h]i{j}k*l#m+n~o\\p q";
  EXPECT_EQ("a\\^b\\$c\\/d\\<e\\>f\\@g\\[h\\]i\\{j\\}k\\*l\\#m\\+n\\~o\\\\p q",
            morph::escapeText(text));
  EXPECT_EQ(text, morph::unescapeText(morph::escapeText(text)));
  // A zero byte becomes a space, so the round trip above would not bring it back.
  EXPECT_EQ("a b", morph::escapeText(std::string("a\0b", 3)));
}

TEST(StreamFormat, Utf8) {
  EXPECT_TRUE(morph::isUtf8("niño €𝄞"));
  // The valid string mixes characters of two, three and four bytes; each of the strings in the
  // list is invalid and must be rejected.
  for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
    EXPECT_FALSE(morph::isUtf8(bad)) << bad;
}

// Every atom the server writes reads back as the same text (upper-cased,
// as the reader does).
TEST(StreamFormat, AtomsReadBack) {
  for (std::string text : {"dog", "in front of", "a\"b", "back\\slash", "(x)", "*or*", "a;b",
                           "x=y", "#|", "3", "l'eau", "niño"}) {
    // fsAtom must produce a single atom for each text, even those containing blanks, quotes,
    // backslashes, parentheses or comment markers; a plain word such as dog stays bare.
    const std::string fs = "((lex " + morph::fsAtom(text) + "))";
    auto read = readFSText(fs);
    ASSERT_EQ(1u, read.size()) << fs;
    UKernel::Symbol lex;
    ASSERT_TRUE(read[0].isAtomValue(UKernel::Path{UKernel::Symbol("LEX")}, lex)) << fs;
    std::string upper = text;
    // The reader upper-cases atoms, so the expected text is upper-cased too; casting to unsigned
    // char avoids undefined behaviour from toupper for bytes above 127.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(upper, lex.read()) << fs;
  }
  EXPECT_EQ("dog", morph::fsAtom("dog"));
  EXPECT_EQ("\"in front of\"", morph::fsAtom("in front of"));
}

TEST(StreamFormat, GenerationReplies) {
  struct Case {
    const char* output;
    const char* reply;
  } cases[] = {
      {"perros", "((lex perros))"},
      {"#perro\nperros", "((lex perros))"},
      {"~la", "((lex la))"},
      {"#perro\n#perro", "()"},
      {"", "()"},
      {"echo de menos", "((lex \"echo de menos\"))"},
      {"a\\/b", "((lex a/b))"},
  };
  // Lines starting with # give nothing, a leading ~ is dropped, escapes are removed and a form
  // containing blanks is quoted; when no form is left, the reply is ().
  for (const auto& c : cases) EXPECT_EQ(c.reply, morph::Replies::generationReply(c.output)) << c.output;
}

}  // namespace
