// The SDKs behind the services bridge and the ad bridge, kept by the engine for the whole run.
// On first use they are the local implementations, configured from the build settings; tests
// install fakes instead.
#pragma once

#include <memory>

#include "platform/core/engine.h"
#include "services/ad_sdk.h"
#include "services/analytics_sdk.h"

namespace inkfall {

class ServiceSdks : public ink::EngineService {
 public:
  ServiceSdks(std::shared_ptr<AnalyticsSdk> analytics, std::shared_ptr<RemoteConfigSdk> remote,
              std::shared_ptr<AdSdk> ads)
      : analytics_(std::move(analytics)), remote_(std::move(remote)), ads_(std::move(ads)) {}
  // The engine is going (the process is about to end): events its workers are still logging
  // are written first, waiting at most kFlushSeconds. The analytics SDK is still held here,
  // so a continuation that reaches it weakly still finds it.
  ~ServiceSdks() override;
  static constexpr double kFlushSeconds = 2;

  // The engine's SDKs; the local ones are made on first use: analytics.jsonl in the data
  // directory (in memory without one), remote settings from the build settings' URL, the local
  // ad network.
  static ServiceSdks& of(ink::Engine& engine);
  static ServiceSdks& install(ink::Engine& engine, std::shared_ptr<AnalyticsSdk> analytics,
                              std::shared_ptr<RemoteConfigSdk> remote, std::shared_ptr<AdSdk> ads);

  const std::shared_ptr<AnalyticsSdk>& analytics() const { return analytics_; }
  const std::shared_ptr<RemoteConfigSdk>& remoteConfig() const { return remote_; }
  const std::shared_ptr<AdSdk>& ads() const { return ads_; }

 private:
  std::shared_ptr<AnalyticsSdk> analytics_;
  std::shared_ptr<RemoteConfigSdk> remote_;
  std::shared_ptr<AdSdk> ads_;
};

}  // namespace inkfall
