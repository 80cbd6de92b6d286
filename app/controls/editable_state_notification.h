#pragma once

#include "ui/widgets/framework.h"

namespace folivra {

// Sent up the tree by a control whose editable state may have changed (it
// gained or lost the focus, its selection moved), so that the screens
// around it can refresh what their edit commands offer.
class UIEditableStateNotification : public ui::Notification {};

}  // namespace folivra
