/*
 * Sends telemetry through the real Qt network code to a small HTTP server in the same process. The
 * server collects the request and answers it, or stays silent so that the timeout must act. Client
 * and server share one thread, so nothing moves unless pumpUntil runs Qt's events. The
 * installation id goes by the window channel to a fake host, which lets the posted record be
 * compared with what was stored.
 */
#include <QtCore/QCoreApplication>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "trace/telemetry.h"
#include "ui/foundation/qt_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A one-request HTTP endpoint on the loopback address that answers with
// `status` once the whole request is in; with status 0 it never answers.
class LoopbackEndpoint {
 public:
  explicit LoopbackEndpoint(int status) {
    // Port 0 lets the system pick a free port, which url() reads back from the server.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server_, &QTcpServer::newConnection, [this, status] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, status] {
        // TCP may deliver the request in pieces, so each one is appended and the whole is examined
        // again.
        request += socket->readAll().toStdString();
        if (status == 0 || !isComplete()) return;
        std::string answer = "HTTP/1.1 " + std::to_string(status) + " Fine\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(answer.data(), static_cast<qint64>(answer.size()));
        // Qt sends what is still waiting to be written before it closes the connection, so the
        // answer is not lost.
        socket->disconnectFromHost();
      });
    });
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/api/events"; }
  // The 4 skips the blank line's "\r\n\r\n". The head must have arrived in full before this is
  // called.
  std::string body() const { return request.substr(request.find("\r\n\r\n") + 4); }
  // HTTP header names ignore case, so the head is lowered before any search in it.
  std::string lowerCaseHead() const {
    std::string head = request.substr(0, request.find("\r\n\r\n"));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head;
  }

  std::string request;

 private:
  bool isComplete() const {
    auto end = request.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::string head = lowerCaseHead();
    auto length = head.find("content-length:");
    // The 15 is the length of "content-length:", and stoul skips the space after it, so
    // "content-length: 42" asks for 42 bytes of body. A request without that header never counts
    // as complete.
    return length != std::string::npos && body().size() >= std::stoul(head.substr(length + 15));
  }

  QTcpServer server_;
};

// Runs Qt's events and the loop's tasks until `done`, a bounded number of
// times; each round waits for the next event instead of sleeping.
template <class Done>
bool pumpUntil(Done done) {
  for (int round = 0; round < 10000 && !done(); ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return done();
}

class TelemetryNetworkTest : public ::testing::Test {
 protected:
  // Environment variables belong to the whole process, so they are removed for the tests that
  // follow.
  ~TelemetryNetworkTest() override {
    unsetenv("FOLIVRA_TELEMETRY_URL");
    unsetenv("FOLIVRA_TELEMETRY_DEBUG");
  }

  ui::QtEventLoop loop;
  testing::LogCapture log;
  std::shared_ptr<TelemetryPlatform> platform = makeQtTelemetryPlatform();
};

TEST_F(TelemetryNetworkTest, AnEventIsPostedAsJSONToTheConfiguredEndpoint) {
  LoopbackEndpoint endpoint(201);
  setenv("FOLIVRA_TELEMETRY_URL", endpoint.url().c_str(), 1);
  setenv("FOLIVRA_TELEMETRY_DEBUG", "1", 1);
  ui::MessengerPair messengers;
  testing::FakeHost host{messengers.host()};
  WindowChannel channel(messengers.application());
  Telemetry telemetry(Telemetry::Parts{{}, platform,
                                       [] { return PackageIdentity{"Folivra", "Folivra", "5.1.21+50128"}; },
                                       [&]() -> Channel& { return channel; }});

  telemetry.send(TelemetryEvent::featureUsed, std::nullopt, "open_document");
  // The log line is the sign that the answer has come back; it is written because the debug
  // variable is set above.
  auto answered = [&] {
    for (const std::string& line : log.lines()) {
      if (line.find("[telemetry] ← feature_used http=201") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(pumpUntil(answered));

  EXPECT_TRUE(endpoint.lowerCaseHead().starts_with("post /api/events http/1.1"));
  EXPECT_NE(endpoint.lowerCaseHead().find("content-type: application/json"), std::string::npos);
  json record = json::parse(endpoint.body());
  EXPECT_EQ(record["app"], "dev");
  EXPECT_EQ(record["event"], "feature_used");
  EXPECT_EQ(record["source"], "open_document");
  EXPECT_EQ(record["install_id"], host.store("telemetry")["installId"]);
}

TEST_F(TelemetryNetworkTest, NoAnswerInTimeAndOtherSchemesFail) {
  LoopbackEndpoint silent(0);
  // The server accepts the request but never answers, so the 30 ms limit is what ends the wait.
  ui::Future<int> status = platform->postJSON(silent.url(), "{}", 30ms);
  ASSERT_TRUE(pumpUntil([&] { return status.isCompleted(); }));
  EXPECT_TRUE(status.hasError());

  ui::Future<int> file = platform->postJSON("file:///tmp/events", "{}", 10s);
  // The error is there without running any events, so the scheme is refused at once and not after
  // the 10 s.
  EXPECT_TRUE(file.hasError());
}

}  // namespace
}  // namespace folivra
