#pragma once
// A marker component with no behaviour; level scenes carry it.
#include "engine/core/Component.h"

class Sha : public qe::Component {};
