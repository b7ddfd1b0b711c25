// tests/refinement/ReportRenderTest.cpp
// The refinement report as a person sees it: the report of the three-
// correction run is loaded in headless Chromium, and the text of the
// rendered summary and of one action's section is compared with what a
// reader should find there. The browser's network log must show that the
// page asked for nothing; a page that does ask shows the log catches it.
// Chromium runs without a network of its own where the system allows it,
// and always with every host name and proxy pointed at nothing, so that
// neither the page nor the browser reaches beyond this machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/refinement/RegressionRun.h"
#include "tests/support/RunProgram.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

// The first program of that name on PATH, "" when there is none.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

struct Rendered {
  RunResult run;
  std::string dom;     // the document after loading, as the browser holds it
  std::string netLog;  // the browser's network log
};

// Loads `page` in headless Chromium in a fresh profile under `work`.
Rendered Render(const std::string& chromium, const TempDir& work, const std::string& page,
                const std::string& name) {
  std::vector<std::string> args;
  std::string program = chromium;
  const std::string unshare = FindProgram("unshare");
  if (!unshare.empty() && RunProgram(unshare, {"unshare", "-n", "true"}).status == 0) {
    program = unshare;
    args = {"unshare", "-n", chromium};
  } else {
    args = {chromium};
  }
  const std::string netLog = work.file(name + "-net.json");
  for (const std::string& a :
       {std::string("--headless"), std::string("--no-sandbox"), std::string("--disable-gpu"),
        std::string("--disable-quic"), std::string("--no-first-run"),
        std::string("--disable-background-networking"), std::string("--disable-component-update"),
        std::string("--disable-sync"), "--user-data-dir=" + work.file(name + "-profile"),
        std::string("--host-resolver-rules=MAP * ~NOTFOUND"),
        std::string("--proxy-server=http://127.0.0.1:9"),
        std::string("--proxy-bypass-list=<-loopback>"), "--log-net-log=" + netLog,
        std::string("--net-log-capture-mode=Everything"), std::string("--dump-dom"),
        "file://" + page})
    args.push_back(a);
  Rendered r;
  r.run = RunProgram(program, args, work.path());
  r.dom = r.run.out;
  r.netLog = ReadFile(netLog);
  return r;
}

// The URLs the page itself asked for: requests made for a document loaded
// from a file carry the file site; the browser's own requests do not.
std::vector<std::string> PageRequests(const std::string& netLog) {
  std::vector<std::string> urls;
  std::istringstream lines(netLog);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"site_for_cookies\":\"SiteForCookies: {site=file://") == std::string::npos)
      continue;
    const size_t at = line.find("\"url\":\"");
    if (at == std::string::npos) continue;
    const size_t from = at + 7;
    urls.push_back(line.substr(from, line.find('"', from) - from));
  }
  return urls;
}

// The text of the element whose opening tag starts with `openTag`, as a
// reader sees it: tags that break the flow become one blank, inline ones
// vanish, entities are read, and white space runs become one blank.
std::string TextOf(const std::string& dom, const std::string& openTag) {
  const size_t start = dom.find(openTag);
  if (start == std::string::npos) return "<" + openTag + " not found>";
  const std::string name = openTag.substr(1, openTag.find(' ') - 1);
  // The matching end tag, counting nested elements of the same name.
  size_t at = start + 1;
  int depth = 1;
  while (depth > 0) {
    const size_t open = dom.find("<" + name, at);
    const size_t close = dom.find("</" + name + ">", at);
    if (close == std::string::npos) break;
    if (open != std::string::npos && open < close) {
      ++depth;
      at = open + 1;
    } else {
      --depth;
      at = close + 1;
    }
  }
  const std::string html = dom.substr(start, at - 1 - start);
  static const std::vector<std::string> kInline = {"a", "span", "strong", "code", "em", "b"};
  std::string text;
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const size_t end = html.find('>', i);
      std::string tag = html.substr(i + 1, end - i - 1);
      if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
      tag = tag.substr(0, tag.find_first_of(" >"));
      bool isInline = false;
      for (const std::string& t : kInline) isInline = isInline || t == tag;
      if (!isInline) text += ' ';
      i = end == std::string::npos ? html.size() : end + 1;
      continue;
    }
    if (html[i] == '&') {
      const size_t end = html.find(';', i);
      const std::string entity = html.substr(i, end - i + 1);
      const std::pair<const char*, const char*> kEntities[] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
          {"&nbsp;", " "}};
      bool known = false;
      for (const auto& [from, to] : kEntities)
        if (entity == from) {
          text += to;
          known = true;
        }
      if (known) {
        i = end + 1;
        continue;
      }
    }
    text += html[i++];
  }
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

// The rule text of `id` in a written rule file, every line marked as added
// and its indentation gone, as the report's diff shows a new rule.
std::string AddedRuleText(const std::string& file, const std::string& id, int& line) {
  std::istringstream in(ReadFile(file));
  std::string text, l;
  line = 0;
  bool inside = false;
  for (int n = 1; std::getline(in, l); ++n) {
    if (l == id) {
      inside = true;
      line = n;
    }
    if (!inside) continue;
    const size_t first = l.find_first_not_of(' ');
    text += " + " + l.substr(first == std::string::npos ? l.size() : first);
    if (l == ")") break;
  }
  return text;
}

TEST(RefineReportInBrowser, ShowsTheSummaryAndAnActionAsWritten) {
  const std::string chromium = FindProgram("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (tools/setup.sh installs it)";
  TempDir dir, work;
  const RunResult run = regressionrun::Run(dir, true);
  ASSERT_EQ(0, run.status) << run.err;
  const std::string report = dir.file("refine-report.html");

  const Rendered page = Render(chromium, work, report, "report");
  ASSERT_EQ(0, page.run.status) << page.run.err;
  EXPECT_EQ(
      "Summary Corrections 3 of 3 processed Actions 3 of 3 processed Refinements 3 "
      "Results 2 / 1 / 0 1 / 2 / 0 "
      "Corrections now fixed 1, improved 1, still wrong 0, regressed 1 Regressions 1 "
      "correction 1: logs/1-cat.log regressed after refinement 3",
      TextOf(page.dom, "<section id=\"summary\">"));

  // The second correction's action: its entry copied with an empty target
  // side, which reaches no earlier correction.
  const std::string lexicon = dir.file("lexicon-REFINED-2.trf");
  int line = 0;
  const std::string rule = AddedRuleText(lexicon, "{PRON,6}", line);
  EXPECT_EQ("Action 1: delete the word \"ella\" at position 1 "
            "Refinement 2 (rule files version 2) "
            "Refinement taken: The entry {PRON,2} [\"she\"] -> [\"ella\"] is copied as {PRON,6} "
            "with an empty target side. "
            "Written: " + lexicon + " Rules changed: {PRON,6} added, copied from {PRON,2} "
            "after: " + lexicon + ", line " + std::to_string(line) + rule +
                " Translations before: ELLA DUERME Translations after: ELLA DUERME DUERME "
                "Result: 1 (improved) \u2014 Refinement was successfull, but lexical ambiguity "
                "increased Regression check: 0 earlier corrections translated again; fixed 0, "
                "improved 2, still wrong 0, regressed 0. Regressions caused: none.",
            TextOf(page.dom, "<section class=\"action\" id=\"c2-a1\">"));
  EXPECT_NE(0, line);

  // The page asked for nothing, and cannot: its policy forbids every load,
  // it has no script, and its only links lead within the page.
  EXPECT_NE("", page.netLog);
  EXPECT_EQ(std::vector<std::string>{}, PageRequests(page.netLog));
  const std::string html = ReadFile(report);
  EXPECT_NE(std::string::npos,
            html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none'; style-src 'unsafe-inline'\">"));
  EXPECT_EQ(std::string::npos, html.find("<script"));
  EXPECT_EQ(std::string::npos, html.find("src="));
  EXPECT_EQ(std::string::npos, html.find("url("));
  for (size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 1))
    EXPECT_EQ('#', html[at + 6]) << html.substr(at, 40);

  // A page that does ask for something shows up in the log.
  const std::string asking =
      work.write("asking.html",
                 "<!DOCTYPE html><html><body><img src=\"http://192.0.2.1/x.png\"></body></html>");
  const Rendered control = Render(chromium, work, asking, "asking");
  EXPECT_EQ(std::vector<std::string>{"http://192.0.2.1/x.png"}, PageRequests(control.netLog));
}

}  // namespace
