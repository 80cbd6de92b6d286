#include <QtCore/QLocale>
#include <QtCore/QSysInfo>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <cstdlib>
#include <stdexcept>

#include "base/src/logger.h"
#include "trace/telemetry_platform.h"

namespace folivra {

namespace {

class QtTelemetryPlatform final : public TelemetryPlatform {
 public:
  std::optional<std::string> environmentVariable(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  std::string osVersion() const override { return QSysInfo::prettyProductName().toStdString(); }

  std::string localeTag() const override {
    QString name = QLocale::system().name();
    if (name.isEmpty() || name == QLatin1String("C")) return {};
    return name.replace(QLatin1Char('_'), QLatin1Char('-')).toStdString();
  }

  ui::Future<int> postJSON(const std::string& url, const std::string& jsonBody,
                           std::chrono::milliseconds timeout) override {
    QUrl address(QString::fromStdString(url));
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
      return ui::Future<int>::fromError(std::make_exception_ptr(GenericError("not an HTTP address")));
    }
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = manager().post(request, QByteArray::fromStdString(jsonBody));

    ui::Completer<int> done;
    auto timedOut = std::make_shared<bool>(false);
    // Tied to the reply, so the timer goes with it when it finishes first.
    QTimer::singleShot(timeout, reply, [reply, timedOut] {
      *timedOut = true;
      reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done, timedOut]() mutable {
      reply->deleteLater();
      QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (*timedOut) {
        done.completeError(std::make_exception_ptr(GenericError("no answer in time")));
      } else if (status.isValid()) {
        done.complete(status.toInt());
      } else {
        done.completeError(std::make_exception_ptr(GenericError(reply->errorString().toStdString())));
      }
    });
    return done.future();
  }

 private:
  // Made on first use, on the loop thread, which Qt's event loop drives.
  QNetworkAccessManager& manager() {
    if (!manager_) manager_ = std::make_unique<QNetworkAccessManager>();
    return *manager_;
  }

  std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace

std::shared_ptr<TelemetryPlatform> makeQtTelemetryPlatform() { return std::make_shared<QtTelemetryPlatform>(); }

}  // namespace folivra
