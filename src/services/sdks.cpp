/*
 * Builds the analytics, remote settings and ad SDKs on first use and hands them to the engine as
 * one service. Whatever is installed first is what later lookups return, so fakes have to be
 * installed before anything asks for the SDKs.
 */
#include "services/sdks.h"

#include "platform/io/http.h"
#include "services/local_ads.h"
#include "services/local_analytics.h"
#include "services/settings.h"

namespace inkfall {

ServiceSdks::~ServiceSdks() {
  if (analytics_) analytics_->flush(kFlushSeconds);
}

ServiceSdks& ServiceSdks::of(ink::Engine& engine) {
  if (auto* s = engine.service<ServiceSdks>()) return *s;
  const ink::BuildSettings& settings = ink::Settings::of(engine);
  const auto& dataDir = engine.config().dataDir;
  // An empty data directory is passed on as it is: joining it with the name would give the
  // relative path "analytics.jsonl" and write into the working directory.
  auto analytics =
      std::make_shared<LocalAnalytics>(dataDir.empty() ? dataDir : dataDir / "analytics.jsonl");
  ink::HttpPolicy policy;
  policy.allowFile = true;  // the bundled remote_config.json by default
  policy.timeoutSeconds = settings.fetchTimeoutSeconds;
  policy.maxBytes = size_t(settings.configMaxBytes);
  auto remote = std::make_shared<LocalRemoteConfig>(
      ink::Http::of(engine).client(), settings.remoteSettingsUrl(engine.config().resourceDir),
      policy);
  auto ads = LocalAdNetwork::create(engine, settings);
  return install(engine, std::move(analytics), std::move(remote), std::move(ads));
}

ServiceSdks& ServiceSdks::install(ink::Engine& engine, std::shared_ptr<AnalyticsSdk> analytics,
                                  std::shared_ptr<RemoteConfigSdk> remote,
                                  std::shared_ptr<AdSdk> ads) {
  // The engine takes ownership of the service, and the returned reference points to the object it
  // holds.
  return engine.setService(
      std::make_unique<ServiceSdks>(std::move(analytics), std::move(remote), std::move(ads)));
}

}  // namespace inkfall
