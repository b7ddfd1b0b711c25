// tests/morph/ForkedClientTest.cpp
// The engine's morphology client in a process forked from its owner, as the
// refinement run's worker processes use it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/morph/ServerProcess.h"
#include "transfer/net/MorphologyClient.h"

namespace {

const std::string kTags = std::string(REFINE_TEST_SRC) + "/../../morph/tags/eng-spa.tags";

// Asks for `word` `times` times; true when every reply is about `stem` and
// none about `other`.
bool AskRepeatedly(MorphologyClient& client, const std::string& word, const std::string& stem,
                   const std::string& other, int times) {
  for (int i = 0; i < times; ++i) {
    std::string reply;
    if (!client.exchange(word, reply, false)) return false;
    if (reply.find("(lex " + stem + ")") == std::string::npos ||
        reply.find("(lex " + other + ")") != std::string::npos)
      return false;
  }
  return true;
}

// Parent and child ask at once; with one shared connection their requests
// and replies would interleave, and each would read the other's answers.
TEST(ForkedClient, ReopenedInTheChildAsksOnAConnectionOfItsOwn) {
  morphtest::ServerProcess analyser("analyse", {"--fst", morphtest::kAnalyser, "--tags", kTags});
  ASSERT_TRUE(analyser.running());
  MorphologyClient client("morphology", 999);
  ASSERT_TRUE(client.connect("127.0.0.1", analyser.port()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = client.reopen() && AskRepeatedly(client, "dogs", "dog", "house", 300);
    _exit(ok ? 0 : 1);
  }
  EXPECT_TRUE(AskRepeatedly(client, "houses", "house", "dog", 300));
  int status = -1;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ForkedClient, ReopeningWithoutAConnectionDoesNothing) {
  MorphologyClient client("morphology", 999);
  EXPECT_TRUE(client.reopen());
  EXPECT_FALSE(client.connected());
}

}  // namespace
