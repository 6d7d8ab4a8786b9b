#pragma once
// The component model in one include: the Component base, references to components and
// objects, bound event lists and registration. Each lives in its own header; include just
// the one you need where that is enough.
#include "engine/core/BaseComponent.h"
#include "engine/core/EventList.h"
#include "engine/core/Refs.h"
#include "engine/core/Register.h"
