#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/src/load_once.h"
#include "base/src/logger.h"
#include "pdf/src/face.h"
#include "ui/foundation/future.h"

namespace folivra {

// The faces text can be written in. The engine's list is read once over the
// processor connection (after the engine was told the system's font
// families) and grouped into families; a name the engine does not offer, a
// font only used inside a document, gets a document face of its own. Names
// are compared exactly. One for the process; loop thread only.
class FaceManager : public LoadOnce, public Logging {
 public:
  static FaceManager& instance();
  static void resetForTesting();

  FaceManager();
  ~FaceManager() override;

  // The engine's face of that name, else the document face of that name,
  // made on first use. Meant for after the load (see findFaceAsync).
  FacePtr findFace(const std::string& name);
  // findFace once the list has loaded.
  ui::Future<FacePtr> findFaceAsync(std::string name);
  // The engine's family of that name, else the document family; null for
  // none (never made). The empty name is none without a load.
  ui::Future<FaceFamilyPtr> findFamily(std::string name);

  const std::vector<FaceFamilyPtr>& platformFamilies() const { return platformFamilies_; }
  // "Helvetica": a face of its own until the load, then findFace's.
  const FacePtr& defaultFace() const { return defaultFace_; }

 protected:
  ui::Future<void> loadImpl() override;

 private:
  // Builds the platform faces and families from the engine's face entries,
  // replacing those there were.
  void buildPlatformFaces(const std::vector<nlohmann::json>& entries);
  ui::Future<std::vector<nlohmann::json>> requestFaceEntries();
  FacePtr ensureDocumentFace(const std::string& name);
  void addPlatformFamily(const std::shared_ptr<FaceFamily>& family);

  FacePtr defaultFace_;
  std::vector<FacePtr> platformFaces_;
  std::vector<FaceFamilyPtr> platformFamilies_;
  // Every family made, also those left out of the list as duplicates, which
  // their faces still refer to.
  std::vector<FaceFamilyPtr> builtFamilies_;
  std::vector<FacePtr> documentFaces_;
  std::vector<FaceFamilyPtr> documentFamilies_;
};

}  // namespace folivra
