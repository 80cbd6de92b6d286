#pragma once

// Everything a screen needs to describe layout, painting and text.
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/builders.h"
#include "ui/widgets/composited_transform.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/image_widgets.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/text.h"
#include "ui/widgets/state_coroutine.h"
