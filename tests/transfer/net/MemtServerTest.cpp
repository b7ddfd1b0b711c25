// tests/transfer/net/MemtServerTest.cpp
// The multi-engine server over loopback: the exchange on one connection,
// clients that misbehave, and the whole server with a process per
// connection whose ended children are collected.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/transfer/StreamCapture.h"
#include "tests/transfer/net/LineServer.h"
#include "transfer/engine/TransferEngine.h"

namespace {

const std::string kData = std::string(REFINE_TEST_DATA) + "/../transfer/data";

int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

void Send(int fd, const std::string& text) { send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Everything the peer sends until it closes (or 5 s pass).
std::string ReceiveAll(int fd) {
  std::string text;
  char piece[1024];
  for (ssize_t n; (n = recv(fd, piece, sizeof piece, 0)) > 0;)
    text.append(piece, static_cast<std::size_t>(n));
  return text;
}

// Receives until `text` ends with `end`.
std::string ReceiveUntil(int fd, const std::string& end) {
  std::string text;
  char c;
  while (
      (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) &&
      recv(fd, &c, 1, 0) == 1)
    text += c;
  return text;
}

struct Engine {
  Engine() { EXPECT_GT(e.loadRuleFile(kData + "/memt-lexicon.trf"), 0); }
  TransferEngine e;
};

// One connection served in this process: the client's script is sent by a
// thread, and everything the server sends back is collected.
struct Served {
  int status = -1;
  std::string reply;
  std::string err;
};

Served Serve(TransferEngine& e, const std::string& script, bool closeAfter) {
  int port = 0;
  const int listener = ListenOnFreePort(port);
  Served s;
  std::thread client([&] {
    const int fd = ConnectTo(port);
    Send(fd, script);
    if (closeAfter) shutdown(fd, SHUT_WR);
    s.reply = ReceiveAll(fd);
    close(fd);
  });
  const int connection = accept(listener, nullptr, nullptr);
  {
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    s.status = e.serveMEMTConnection(connection);
    s.err = err.text();
  }
  close(connection);
  client.join();
  close(listener);
  return s;
}

TEST(MemtServer, RequestsOnOneConnection) {
  const std::string lattice = "(\n(0 0 \"the\" 1 \"la\")\n(1 1 \"house\" 1 \"casa\")\n)\n";
  struct Case {
    const char* name;
    std::string script;
    bool closeAfter;
    std::string reply;
  } cases[] = {
      // Lines sent together are each served; other lines get no answer.
      {"pipelined", "HELLO\nDAVU \"la\" \"casa\"\nDAVU\n*EOF* bye\nDAVU \"la\"\n", false,
       "Ready!\n" + lattice},
      // A request without words gets an empty block.
      {"no words", "DAVU x y\n*EOF*\n", false, "Ready!\n(\n)\n"},
      // A backslash takes the next character into the word; text outside
      // the quotes and an unclosed last word are ignored.
      {"escapes", "DAVU junk \"l\\a\" \"cas\\\\a\" \"casa\n*EOF*\n", false,
       "Ready!\n(\n(0 0 \"the\" 1 \"la\")\n(1 1 \"cas\\a\" 1 \"cas\\a\")\n)\n"},
      // A client that closes without *EOF* ends the serving after its last
      // unfinished line.
      {"closed", "DAVU \"la\" \"casa\"", true, "Ready!\n" + lattice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine m;
    m.e.unkpolicy = "*copy*";
    const Served s = Serve(m.e, c.script, c.closeAfter);
    EXPECT_EQ(c.reply, s.reply);
    EXPECT_EQ(0, s.status);
    EXPECT_EQ("Finished.  Exiting\n", s.err);
  }
}

TEST(MemtServer, QuoteInsideAWordReachesTheParser) {
  Engine m;
  m.e.unkpolicy = "*copy*";
  const Served s = Serve(m.e, "DAVU \"a\\\"b\"\n*EOF*\n", false);
  ASSERT_FALSE(m.e.unknowns.empty());
  EXPECT_EQ("a\"b", m.e.unknowns.begin()->first);
  EXPECT_EQ(0, s.status);
}

TEST(MemtServer, OverlongAndSilentClientsAreDropped) {
  Engine m;
  m.e.memt.requestlimit = 100;
  m.e.memt.timeoutms = 200;
  Served s = Serve(m.e, std::string(300, 'x'), false);
  EXPECT_EQ(1, s.status);
  EXPECT_EQ("Ready!\n", s.reply);
  EXPECT_EQ("Client sent more than 100 bytes without a line end; closing the connection\n", s.err);
  s = Serve(m.e, "DAVU \"la\"", false);
  EXPECT_EQ(1, s.status);
  EXPECT_EQ("Ready!\n", s.reply);
  EXPECT_EQ("Client sent no line end within 200 ms; closing the connection\n", s.err);
}

// The children of a process, from /proc.
std::string Children(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::string text;
  std::getline(in, text);
  return text;
}

TEST(MemtServer, OneProcessPerConnectionAndEndedOnesCollected) {
  Engine m;
  const int listener = m.e.openMEMTListener(0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  socklen_t size = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  const int port = ntohs(a.sin_port);
  std::cout.flush();
  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) m.e.runMEMTServer(listener);
  close(listener);

  const int first = ConnectTo(port);
  const int second = ConnectTo(port);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ("Ready!\n", ReceiveUntil(first, "\n"));
  EXPECT_EQ("Ready!\n", ReceiveUntil(second, "\n"));
  // Two connections are served at once, the second answered first.
  Send(second, "DAVU \"casa\"\n");
  EXPECT_EQ("(\n(0 0 \"house\" 1 \"casa\")\n)\n", ReceiveUntil(second, ")\n)\n"));
  Send(first, "DAVU \"la\" \"casa\"\n*EOF*\n");
  EXPECT_EQ("(\n(0 0 \"the\" 1 \"la\")\n(1 1 \"house\" 1 \"casa\")\n)\n", ReceiveAll(first));
  close(first);
  close(second);

  // Both serving processes end and none is left behind as a zombie.
  std::string children = "?";
  for (int i = 0; i < 100 && !children.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    children = Children(server);
  }
  EXPECT_EQ("", children);

  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(MemtServer, PortInUseEndsWithStatusOne) {
  int port = 0;
  const int taken = ListenOnFreePort(port);
  Engine m;
  std::cout.flush();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Without SO_REUSEPORT a second listener on the port cannot bind.
    m.e.processCommand("server " + std::to_string(port));
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status));
  close(taken);
}

TEST(MemtServer, BadPortIsRefused) {
  Engine m;
  StreamCapture err(std::cerr);
  m.e.processCommand("server 70000");
  m.e.processCommand("memtserver http");
  EXPECT_EQ(
      "server: expected a whole number from 1 to 65535, found \"70000\"\n"
      "server: expected a whole number from 1 to 65535, found \"http\"\n",
      err.text());
  EXPECT_EQ(TransferEngine::SENTENCE, m.e.transtype);
}

}  // namespace

namespace {

// With the language-model beams the arcs wait in the beams; they are sent
// all the same, with the score 1, and the beams are emptied.
TEST(MemtServer, ArcsFromTheModelBeams) {
  Engine m;
  m.e.loadLM(kData + "/lm-tiny.idx", kData + "/lm-tiny.txt");
  m.e.uselm = true;
  m.e.latticebeam = 5;
  EXPECT_EQ("(\n(0 0 \"the\" 1 \"la\")\n(1 1 \"house\" 1 \"casa\")\n)\n",
            m.e.memtReply({"la", "casa"}));
  EXPECT_TRUE(m.e.rangeBeams.empty());
  EXPECT_EQ(TransferEngine::SENTENCE, m.e.transtype);
}

}  // namespace

namespace {

// A connection served in this process, with a client of the test's own
// making: `client` runs in a thread on its socket and may wait for
// `served` before it closes. `sendbuffer` shrinks the server's send buffer.
struct Session {
  int status = -1;
  std::string err;
};

Session ServeClient(TransferEngine& e, const std::function<void(int, std::atomic<bool>&)>& client,
                    int sendbuffer = 0) {
  int port = 0;
  const int listener = ListenOnFreePort(port);
  std::atomic<bool> served{false};
  std::thread t([&] {
    const int fd = ConnectTo(port);
    client(fd, served);
    close(fd);
  });
  const int connection = accept(listener, nullptr, nullptr);
  if (sendbuffer > 0) setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &sendbuffer, sizeof sendbuffer);
  Session s;
  {
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    s.status = e.serveMEMTConnection(connection);
    s.err = err.text();
  }
  served = true;
  close(connection);
  t.join();
  close(listener);
  return s;
}

TEST(MemtServer, RequestOverTheWordLimitGetsAnErrorReply) {
  Engine m;
  m.e.memt.wordlimit = 2;
  const Served s = Serve(m.e, "DAVU \"la\" \"casa\" \"la\"\nDAVU \"la\" \"casa\"\n*EOF*\n", false);
  EXPECT_EQ(
      "Ready!\n"
      "(\nERROR: request of 3 words is over the limit of 2 words\n)\n"
      "(\n(0 0 \"the\" 1 \"la\")\n(1 1 \"house\" 1 \"casa\")\n)\n",
      s.reply);
  EXPECT_EQ(0, s.status);
  EXPECT_EQ(
      "A request of 3 words is over the limit of 2 words; the client gets an error reply\n"
      "Finished.  Exiting\n",
      s.err);
}

TEST(MemtServer, RequestOverItsBudgetIsStoppedWithAnErrorReply) {
  Engine m;
  m.e.memt.budgetms = 1;
  bool stopped = false;
  m.e.memt.answer = [&](const std::vector<std::string>&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stopped = !m.e.memt.proceed();
    return std::string("(\n(0 0 \"x\" 1 \"y\")\n)\n");
  };
  const Served s = Serve(m.e, "DAVU \"la\" \"casa\"\n*EOF*\n", false);
  EXPECT_TRUE(stopped);
  EXPECT_EQ("Ready!\n(\nERROR: request of 2 words took more than 1 ms and was stopped\n)\n",
            s.reply);
  EXPECT_EQ(0, s.status);
  EXPECT_EQ(
      "A request of 2 words took more than 1 ms and was stopped; the client gets an error reply\n"
      "Finished.  Exiting\n",
      s.err);
  // Outside a request nothing stops.
  EXPECT_TRUE(m.e.memt.proceed());
}

// The probe's client: it sends a long request and goes away, before the
// work starts or while it runs. The work stops and the process ends.
TEST(MemtServer, WorkStopsWhenTheClientHasGone) {
  for (const bool duringWork : {false, true}) {
    SCOPED_TRACE(duringWork ? "gone during the work" : "gone at once");
    Engine m;
    int steps = 0;
    m.e.memt.answer = [&](const std::vector<std::string>&) {
      while (steps < 10000 && m.e.memt.proceed()) {
        ++steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return std::string("(\n)\n");
    };
    const Session s = ServeClient(m.e, [&](int fd, std::atomic<bool>&) {
      EXPECT_EQ("Ready!\n", ReceiveUntil(fd, "\n"));
      Send(fd, "DAVU \"la\" \"casa\"\n");
      if (duringWork) {
        EXPECT_EQ("(", ReceiveUntil(fd, "("));
      }
    });
    EXPECT_LT(steps, 10000);
    EXPECT_EQ(1, s.status);
    EXPECT_EQ("Client went away during a request; closing the connection\n", s.err);
  }
}

// A client that keeps sending and never reads: once the replies fill the
// buffers, a send waits no longer than its limit and the serving ends.
TEST(MemtServer, ClientThatNeverReadsIsDropped) {
  Engine m;
  m.e.memt.sendtimeoutms = 200;
  const Session s = ServeClient(
      m.e,
      [](int fd, std::atomic<bool>& served) {
        const std::string request = "DAVU \"la\" \"casa\"\n";
        for (int i = 0; i < 100000 && !served; ++i)
          if (send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
        while (!served) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      },
      4096);
  EXPECT_EQ(1, s.status);
  EXPECT_EQ(
      "send: the peer took nothing within the time limit; the client is gone or does not read, "
      "closing the connection\n",
      s.err);
}

// Concurrent children share one error stream: each message goes out in one
// write, so lines do not run together. A packet-mode pipe keeps every write
// apart for the test to see.
TEST(MemtServer, EachMessageIsOneWrite) {
  int packets[2];
  ASSERT_EQ(0, pipe2(packets, O_DIRECT | O_NONBLOCK));
  int pair[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  const std::string script = "DAVU \"a\" \"b\" \"c\"\n*EOF*\n";
  ASSERT_EQ(static_cast<ssize_t>(script.size()), write(pair[1], script.data(), script.size()));
  Engine m;
  m.e.memt.wordlimit = 2;
  std::cerr.flush();
  const int saved = dup(2);
  dup2(packets[1], 2);
  int status;
  {
    StreamCapture out(std::cout);
    status = m.e.serveMEMTConnection(pair[0]);
  }
  std::cerr.flush();
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(0, status);
  std::vector<std::string> writes;
  char piece[4096];
  for (ssize_t n; (n = read(packets[0], piece, sizeof piece)) > 0;)
    writes.emplace_back(piece, static_cast<std::size_t>(n));
  EXPECT_EQ(std::vector<std::string>({
                "A request of 3 words is over the limit of 2 words; the client gets an error reply\n",
                "Finished.  Exiting\n",
            }),
            writes);
  for (int fd : {packets[0], packets[1], pair[0], pair[1]}) close(fd);
}

// A burst of clients larger than a short listen queue: every one of them
// is queued for accepting, none is left connected but never served.
TEST(MemtServer, BurstOfConnectionsIsQueuedWhole) {
  Engine m;
  const int listener = m.e.openMEMTListener(0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  socklen_t size = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int kClients = 32;
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    clients.push_back(fd);
  }
  for (int fd : clients) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 3000);
  }
  fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
  int accepted = 0;
  for (int fd; (fd = accept(listener, nullptr, nullptr)) >= 0; ++accepted) close(fd);
  EXPECT_EQ(kClients, accepted);
  for (int fd : clients) close(fd);
  close(listener);
}

}  // namespace
