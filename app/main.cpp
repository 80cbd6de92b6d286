#include "ui/embedding/application_library.h"

// The application's entry, called by the embedding once the window's engine
// exists. The screens are started from here.
extern "C" __attribute__((visibility("default"))) int ui_application_main(void* /*engine*/) {
  return 0;
}
