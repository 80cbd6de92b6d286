#include "trace/telemetry.h"

// The build supplies these (see trace/CMakeLists.txt); empty means none.
#ifndef FOLIVRA_TELEMETRY_CODE_MAC
#define FOLIVRA_TELEMETRY_CODE_MAC ""
#endif
#ifndef FOLIVRA_TELEMETRY_CODE_IO
#define FOLIVRA_TELEMETRY_CODE_IO ""
#endif
#ifndef FOLIVRA_TELEMETRY_HOST
#define FOLIVRA_TELEMETRY_HOST ""
#endif

namespace folivra {

TelemetrySettings TelemetrySettings::fromBuild() {
  return {{{"folivra.mac", FOLIVRA_TELEMETRY_CODE_MAC}, {"io.folivra", FOLIVRA_TELEMETRY_CODE_IO}},
          FOLIVRA_TELEMETRY_HOST};
}

}  // namespace folivra
