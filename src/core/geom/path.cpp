#include "core/geom/geom.h"
